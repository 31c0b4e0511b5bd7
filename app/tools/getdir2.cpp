#include "tools/getdir2.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/designedform.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "text/modtext.h"
#include "text/onscreen.h"
#include "tools/directorylist.h"
#include "tools/getdir.h"
#include "tools/pathlabel.h"

namespace {
constexpr int FormWidth = 5400, FormHeight = 1665;
const QString ErrorTitle = QStringLiteral("Create Directory Error");
}

// The chooser is dereferenced in the initialiser list, so it must not be null and its Dir1 must
// already exist. It is also the parent and has to outlive this dialog.
GetDir2::GetDir2(GetDir *chooser)
    : QDialog(chooser, FixedDialogFlags(false))
    , m_chooser(chooser)
    , m_directory(chooser->Dir1->path())
{
    setObjectName(QStringLiteral("GetDir2"));
    setWindowTitle(QStringLiteral("Create Directory"));
    setFont(DesignFont(8.25));
    setFixedSize(TwipsToPixelsX(FormWidth, this), TwipsToPixelsY(FormHeight, this));

    Label1 = new QLabel(QStringLiteral("Current Directory:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SetGeometryTwips(Label1, 120, 150, 1500, 255);
    laDirectory = new QLabel(this);
    laDirectory->setObjectName(QStringLiteral("laDirectory"));
    SetGeometryTwips(laDirectory, 1680, 150, 3600, 255);
    ShowPath(laDirectory, m_directory);
    Label3 = new QLabel(QStringLiteral("&Name:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    SetGeometryTwips(Label3, 120, 600, 1500, 255);
    tbName = new QLineEdit(this);
    tbName->setObjectName(QStringLiteral("tbName"));
    SetGeometryTwips(tbName, 1680, 555, 3600, 315);
    Label3->setBuddy(tbName);

    const char *captions[] = {"&OK", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(QLatin1String(captions[i]), this);
        Command1[i]->setObjectName(QStringLiteral("Command1%1").arg(i));
        // OK starts at 2520 and Cancel at 3945, whose right edge, 3945 + 1335 = 5280, lines up
        // with that of the name field, 1680 + 3600.
        SetGeometryTwips(Command1[i], 2520 + 1425 * i, 1140, 1335, 375);
    }
    Command1[0]->setDefault(true);
    connect(Command1[0], &QPushButton::clicked, this, &GetDir2::Command1Click);
    connect(Command1[1], &QPushButton::clicked, this, &GetDir2::reject);
    CenterForm(this);
}

void GetDir2::Command1Click()
{
    QString base = m_directory;
    // The root is already "/", so adding a slash without this test would give "//name".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString name = tbName->text();
    // A space anywhere in the entry is refused, also at its start or end or within a whole path,
    // before the disk is touched.
    if (name.contains(QLatin1Char(' '))) {
        MsgBox(QStringLiteral("Directory Cannot Contain Embedded Spaces"), MsgBoxStyle::OkOnly | MsgBoxStyle::Question, ErrorTitle);
        tbName->setFocus();
        return;
    }
    // With /home open, "new" becomes /home/new, while "/tmp/new" is taken as it stands and ignores
    // the open directory.
    const QString path = name.startsWith(QLatin1Char('/')) ? name : base + name;
    // One level only: the parent must exist, and an existing directory is not made again.
    if (!QDir().mkdir(path)) {
        MsgBox(QStringLiteral("Unable to Create Directory"), MsgBoxStyle::OkOnly | MsgBoxStyle::Information, ErrorTitle);
        tbName->setFocus();
        return;
    }
    // Changing the chooser's path makes it refresh its label and file list through pathChanged.
    m_chooser->Dir1->setPath(path);
    accept();
}
