/*
 * Runs the text-only caller search and save on the slip's line edits: the box texts are copied
 * out, handed over, and written back only where the search filled or emptied them.
 */
#include "data/callerboxes.h"

#include <QLineEdit>

#include "data/moddata.h"

namespace {

CallerTexts TextsOf(const CallerBoxes &slip)
{
    return {slip.caller->text(), slip.company->text(), slip.phone->text()};
}

} // namespace

bool SearchCaller(const CallerBoxes &slip)
{
    CallerTexts texts = TextsOf(slip);
    // Measured before the search lengthens the name: "Smi" completed to "Smith" selects 2
    // characters from position 3, so the next key typed replaces them.
    const qsizetype typed = texts.caller.size();
    switch (SearchCaller(texts)) {
    case CallerSearch::Filled:
        // Setting the box runs this search once more on the whole name, which changes nothing
        // further.
        slip.caller->setText(texts.caller);
        slip.caller->setSelection(int(typed), int(texts.caller.size() - typed));
        slip.company->setText(texts.company);
        slip.phone->setText(texts.phone);
        return true;
    case CallerSearch::Emptied:
        slip.company->clear();
        slip.phone->clear();
        return false;
    case CallerSearch::Unchanged:
        return false;
    }
    return false;
}

void SaveCaller(const CallerBoxes &slip)
{
    SaveCaller(TextsOf(slip));
}
