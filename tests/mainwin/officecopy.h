#pragma once

// Another person's copy of the program in the forwarding tests, run as a process of its own:
// which post office and mailbox it signs on to, and what it does there. With a slip to send
// (a JSON object of to, caller, company, phone, note) it composes and sends it; without one it
// fetches and opens each pending message and prints the slips it showed after "SLIPS=", as a
// JSON array of objects (date, time, to, caller, company, phone, note, ticked, takenBy).
namespace OfficeCopy {
inline constexpr const char *OfficeVariable = "RINGWELL_COPY_OFFICE";
inline constexpr const char *MailboxVariable = "RINGWELL_COPY_MAILBOX";
inline constexpr const char *NameVariable = "RINGWELL_COPY_NAME";
inline constexpr const char *SendVariable = "RINGWELL_COPY_SEND";
inline constexpr const char *SlipsPrefix = "SLIPS=";
}
