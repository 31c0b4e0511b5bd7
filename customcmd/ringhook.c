/* libringhook: the mail client's custom command for phone messages. It starts the program with
   a command line naming the operation and the message, and shows what went wrong. It links
   against nothing but the C library. */
#define _GNU_SOURCE /* pipe2 */
#include "ringhook.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

extern char **environ;

enum {
    INTERFACE_VERSION = 0x0300,
    LINE_SIZE = 288,    /* the command line, with its terminating zero */
    CAPTION_SIZE = 20,
    MESSAGE_SIZE = 120,
    MB_ICONSTOP = 0x10,
    SW_SHOWNORMAL = 1,
};

/* The string table. */
enum {
    IDS_CAPTION = 101,
    IDS_WRONG_VERSION = 102,
    IDS_NO_APPLICATION = 103,
    IDS_NOT_EXECUTED = 104,
};

static const struct {
    unsigned id;
    const char *text;
} string_table[] = {
    {IDS_CAPTION, "Ringwell "},
    {IDS_WRONG_VERSION, "The Ringwell  custom command is not compatible with this version of Mail."},
    {IDS_NO_APPLICATION, "No application to execute is specified in the MAIL.INI file."},
    {IDS_NOT_EXECUTED, "The application could not be executed."},
};

static uint16_t current_cursor = RINGHOOK_ARROW;
static RINGHOOK_CURSOR_FN cursor_listener;

/* The text of a string-table entry, cut to the buffer; the length copied. */
static int load_string(unsigned id, char *buffer, int size)
{
    for (size_t i = 0; i < sizeof string_table / sizeof string_table[0]; ++i) {
        if (string_table[i].id != id)
            continue;
        size_t length = strlen(string_table[i].text);
        if (length > (size_t)size - 1)
            length = (size_t)size - 1;
        memcpy(buffer, string_table[i].text, length);
        buffer[length] = '\0';
        return (int)length;
    }
    buffer[0] = '\0';
    return 0;
}

/* There is no window to own the box here: the caption and text go to standard error. */
static void message_box(uint16_t owner, const char *text, const char *caption, unsigned style)
{
    (void)owner;
    (void)style;
    size_t caption_length = strlen(caption);
    while (caption_length > 0 && caption[caption_length - 1] == ' ')
        --caption_length;
    fprintf(stderr, "%.*s: %s\n", (int)caption_length, caption, text);
    fflush(stderr);
}

static void show_message(const PARAMBLK *block, unsigned id)
{
    char caption[CAPTION_SIZE];
    char message[MESSAGE_SIZE];
    load_string(IDS_CAPTION, caption, sizeof caption);
    load_string(id, message, sizeof message);
    message_box(block->mail_window, message, caption, MB_ICONSTOP);
}

static uint16_t set_cursor(uint16_t cursor)
{
    const uint16_t previous = current_cursor;
    current_cursor = cursor;
    if (cursor_listener)
        cursor_listener(cursor);
    return previous;
}

/* The registration's text, a blank, the command number, and for every command but compose the
   identifier list right after the digits. False when the line does not fit: it is never cut. */
static int assemble_command_line(const PARAMBLK *block, char line[LINE_SIZE])
{
    /* A missing list reads as an empty one. */
    const char *list = block->command != 0 && block->identifier_list ? block->identifier_list : "";
    const int length = snprintf(line, LINE_SIZE, "%s %u%s", block->command_line,
                                (unsigned)block->command, list);
    return length >= 0 && length < LINE_SIZE;
}

/* The result as the system's program start gives it: 32 or more for a start, below 32 the
   reason it failed. */
static unsigned start_result(int error, const char *program)
{
    switch (error) {
    case 0:
        return 33;
    case ENOENT: {
        /* File not found when its folder is there, path not found otherwise. */
        const char *slash = strrchr(program, '/');
        if (!slash)
            return 2;
        char folder[LINE_SIZE];
        const size_t length = slash == program ? 1 : (size_t)(slash - program);
        memcpy(folder, program, length);
        folder[length] = '\0';
        struct stat info;
        return stat(folder, &info) == 0 && S_ISDIR(info.st_mode) ? 2 : 3;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case ENOMEM:
    case EAGAIN:
        return 8;
    case ENOEXEC:
        return 11;
    default:
        return 0;
    }
}

/* Runs in a copy of the mail client about to become the program: a handler of the client's
   must not run there, so every signal it catches goes back to its default. */
static void reset_caught_signals(void)
{
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action;
        if (sigaction(sig, NULL, &action) != 0 || action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL)
            continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, NULL);
    }
}

static void report_error(int fd, int error)
{
    while (write(fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

/* Starts the line without a shell: the text before the first blank is the program, the text
   after it the program's one argument. The program is started by a child that ends at once and
   is reaped here, so the program is no child of the mail client, which may run for hours and
   never waits for it. The program's start is waited for, not the program: the pipe closes when
   it starts and carries the error when it cannot. */
static unsigned win_exec(const char *line, int show)
{
    (void)show;
    char program[LINE_SIZE];
    const char *blank = strchr(line, ' ');
    const size_t length = blank ? (size_t)(blank - line) : strlen(line);
    memcpy(program, line, length);
    program[length] = '\0';

    char *argv[3] = {program, blank ? (char *)blank + 1 : NULL, NULL};

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return start_result(errno, program);
    /* No handler of the mail client runs in the copies until they have put them back. */
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t starter = fork();
    if (starter == 0) {
        close(report[0]);
        const pid_t started = fork();
        if (started == 0) {
            reset_caught_signals();
            /* The started program should not inherit signals the mail client blocks. */
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, NULL);
            execve(program, argv, environ);
            report_error(report[1], errno);
            _exit(127);
        }
        if (started < 0)
            report_error(report[1], errno);
        _exit(0);
    }
    const int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, NULL);
    close(report[1]);
    if (starter < 0) {
        close(report[0]);
        return start_result(fork_error, program);
    }
    while (waitpid(starter, NULL, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    return start_result(got == (ssize_t)sizeof error ? error : 0, program);
}

EXPORT uint32_t COMMAND(const PARAMBLK *block)
{
    if (block->version != INTERFACE_VERSION) {
        show_message(block, IDS_WRONG_VERSION);
        return 0;
    }
    if (!block->command_line) {
        show_message(block, IDS_NO_APPLICATION);
        return 0;
    }

    const uint16_t previous = set_cursor(RINGHOOK_HOURGLASS);
    char line[LINE_SIZE];
    if (!assemble_command_line(block, line) || win_exec(line, SW_SHOWNORMAL) < 32)
        show_message(block, IDS_NOT_EXECUTED);
    set_cursor(previous);
    return 0;
}

EXPORT int16_t WEP(int16_t parameter)
{
    (void)parameter;
    return 1;
}

EXPORT void ringhook_set_cursor_listener(RINGHOOK_CURSOR_FN listener)
{
    cursor_listener = listener;
}
