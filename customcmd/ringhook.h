/* The custom command library that a mail client calls for phone messages. */
#ifndef RINGHOOK_H
#define RINGHOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The mail client's custom command parameter block. Other programs build it, so its members
   and their order never change; a native pointer stands for each far pointer. The library
   only reads it. */
typedef struct PARAMBLK {
    uint16_t version;             /* interface version; only 0x0300 is accepted */
    uint16_t command;             /* the mail-client operation: 0 compose, 1 open, 7 delivered */
    const char *command_line;     /* the registration's command-line text; may be null */
    const char *identifier_list;  /* the message identifier list of the operation */
    uint16_t identifier_count;    /* not read */
    uint16_t mail_window;         /* the mail client's window, owner of the library's boxes */
} PARAMBLK;

/* Starts the program for the operation; failures are shown, never returned. Always 0. */
uint32_t COMMAND(const PARAMBLK *block);

/* The exit procedure; returns 1. */
int16_t WEP(int16_t parameter);

/* The pointer shapes the library uses. */
enum { RINGHOOK_ARROW = 0x7F00, RINGHOOK_HOURGLASS = 0x7F02 };

/* A host that draws the pointer hears of each change here (null: nobody listens). The library
   shows the hourglass while it starts the program and then puts the previous pointer back. */
typedef void (*RINGHOOK_CURSOR_FN)(uint16_t cursor);
void ringhook_set_cursor_listener(RINGHOOK_CURSOR_FN listener);

#ifdef __cplusplus
}
#endif

#endif
