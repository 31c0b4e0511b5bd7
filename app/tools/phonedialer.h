#pragma once

class QString;

// Dials the number of the slip's phone field through the system's dialling application, and
// tells the user when that cannot be done. The field is left as it is.
void DialPhoneNumber(const QString &phoneField);
