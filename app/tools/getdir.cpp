#include "tools/getdir.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/designedform.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "text/modtext.h"
#include "text/onscreen.h"
#include "tools/directorylist.h"
#include "tools/getdir2.h"
#include "tools/pathlabel.h"

namespace {
// Designed client area, in twips.
constexpr int FormWidth = 6960, FormHeight = 4020;
}

GetDir::GetDir(QWidget *owner)
    : QDialog(owner, FixedDialogFlags(false))
{
    setObjectName(QStringLiteral("GetDir"));
    setWindowTitle(QStringLiteral("Select Directory"));
    setFont(DesignFont(8.25));
    setFixedSize(TwipsToPixelsX(FormWidth, this), TwipsToPixelsY(FormHeight, this));

    Label1 = new QLabel(QStringLiteral("Select a Directory"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetGeometryTwips(Label1, 120, 120, 6720, 435);
    Label4 = new QLabel(QStringLiteral("SELECTION:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    SetGeometryTwips(Label4, 120, 645, 1035, 255);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    SetGeometryTwips(Label2, 1230, 645, 5610, 255);

    // Created in the order the Tab key visits them.
    Dir1 = new DirectoryList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    SetGeometryTwips(Dir1, 120, 1020, 2760, 2880);
    flFiles = new QListWidget(this);
    flFiles->setObjectName(QStringLiteral("flFiles"));
    flFiles->setSelectionMode(QAbstractItemView::NoSelection);
    flFiles->setUniformItemSizes(true);
    // The list stays enabled, so it can still be scrolled, but its text takes the disabled colour
    // to show that files cannot be chosen.
    QPalette grey = flFiles->palette();
    grey.setColor(QPalette::Text, grey.color(QPalette::Disabled, QPalette::Text));
    flFiles->setPalette(grey);
    SetGeometryTwips(flFiles, 3000, 1020, 1950, 2880);

    const char *captions[] = {"&OK", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        cbOK[i] = new QPushButton(QLatin1String(captions[i]), this);
        cbOK[i]->setObjectName(QStringLiteral("cbOK%1").arg(i));
        SetGeometryTwips(cbOK[i], 5070, 1020 + 480 * i, 1770, 375);
    }
    cbOK[0]->setDefault(true);
    connect(cbOK[0], &QPushButton::clicked, this, &GetDir::cbOKClick);
    connect(cbOK[1], &QPushButton::clicked, this, &GetDir::reject);
    cbDirectory = new QPushButton(QStringLiteral("Create &Directory..."), this);
    cbDirectory->setObjectName(QStringLiteral("cbDirectory"));
    SetGeometryTwips(cbDirectory, 5070, 3525, 1770, 375);
    connect(cbDirectory, &QPushButton::clicked, this, &GetDir::cbDirectoryClick);

    connect(Dir1, &DirectoryList::pathChanged, this, &GetDir::Dir1Change);
    connect(Dir1, &DirectoryList::openFailed, this, &GetDir::OpenFailed);
    // Comes after the connections, so that this first change of path already fills the label and
    // the file list.
    Dir1->setPath(QDir::currentPath());
    CenterForm(this);
}

void GetDir::Dir1Change(const QString &path)
{
    ShowPath(Label2, path);
    flFiles->clear();
    // Sorted by name without regard to case. Hidden files are left out, since QDir::Hidden is not
    // asked for.
    flFiles->addItems(QDir(path).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void GetDir::OpenFailed(const QString &path)
{
    MsgBox(QStringLiteral("Unable to Open Directory\r\n\r\n") + path, MsgBoxStyle::Exclamation, windowTitle());
}

void GetDir::cbOKClick()
{
    // The first OK on a highlighted directory opens it; the next accepts it.
    const QString highlighted = Dir1->highlightedPath();
    // With /home open and /home/a highlighted, this OK opens /home/a and keeps the dialog up. If
    // it cannot be opened, the user is told and the dialog stays up as well.
    if (highlighted != Dir1->path()) {
        if (!Dir1->setPath(highlighted))
            OpenFailed(highlighted);
        return;
    }
    Tag = Dir1->path();
    accept();
}

// Escape and closing the window come through this override too, so each way of cancelling leaves
// Tag empty, which callers of ChooseDirectory read as no choice.
void GetDir::reject()
{
    Tag.clear();
    QDialog::reject();
}

void GetDir::cbDirectoryClick()
{
    {
        // The form works on this dialog's Dir1 directly, so there is no result to fetch after
        // exec().
        GetDir2 form(this);
        form.exec();
    }
    cbOK[0]->setFocus();
}

QString ChooseDirectory(const QString &title, const QString &prompt, const QString &start, QWidget *owner)
{
    GetDir form(owner);
    // A start that cannot be opened leaves the current directory open.
    form.Dir1->setPath(start);
    if (!title.isEmpty())
        form.setWindowTitle(title);
    if (!prompt.isEmpty())
        form.Label1->setText(prompt);
    form.Tag.clear();
    form.exec();
    // The form lives on the stack and ends here, so the path is returned by value. The result of
    // exec() is not needed, because Tag alone tells OK from Cancel.
    return form.Tag;
}
