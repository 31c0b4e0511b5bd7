/*
 * Checks the include graph, the cycle search and the link graph on small inputs, then the finished
 * command on whole small projects. Tree writes sources into a temporary folder and reads them back
 * through ReadFolderGraph, while tests of a single rule fill a graph by hand. The link tests share
 * the Dot text, parsed by ReadGraphviz. The last test runs the checker as a separate process and
 * judges it by exit code and output, so LAYERINGCHECK and CMAKE_COMMAND must name programs that
 * can run, and Ninja must be usable.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "layering.h"
#include "qtprint.h"

namespace {

using namespace layering;

// From the ground up. The room "mail" is left out on purpose of the cases below, which use it as
// one that sits above settings.
const QStringList Order{"platform", "text", "phonemsg", "settings"};

// A small source tree: each entry a file and the lines it holds.
class Tree {
public:
    // Paths are relative to the temporary folder, and missing parent folders are made. Failures
    // are reported with EXPECT, since ASSERT returns from the function and cannot be used in a
    // constructor.
    Tree(std::initializer_list<std::pair<QString, QString>> files)
    {
        for (const auto &[path, text] : files) {
            const QString full = dir.filePath(path);
            QDir().mkpath(QFileInfo(full).path());
            // Closed at the end of each round, so the text is on disk before anything reads the
            // tree.
            QFile file(full);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
            file.write(text.toUtf8());
        }
    }
    QString path() const { return dir.path(); }
    FolderGraph graph() const
    {
        // Names in quotes or brackets are looked up under app and customcmd, so "text/modtext.h"
        // finds app/text/modtext.h and <hook.h> finds customcmd/hook.h. A tree without one of the
        // scanned folders just adds no files for it.
        return ReadFolderGraph(dir.path(), {"app", "cmd", "customcmd"}, {"app", "customcmd"});
    }

private:
    // Deletes the folder when the Tree goes, so the Tree must outlive whatever reads from path().
    QTemporaryDir dir;
};

TEST(FolderGraph, ResolvesIncludesAsTheCompilerDoes)
{
    // Covers a header beside its source, which makes no arrow, a path through "..", spaces around
    // the "#", a bracketed name inside the tree, names that resolve to nothing (<QDir>,
    // "missing.h") and an include that is commented out.
    const Tree tree{
        {"app/platform/paths.h", ""},
        {"app/platform/paths.cpp", "#include \"paths.h\"\n#include <QDir>\n"},
        {"app/text/modtext.h", "#include \"platform/paths.h\"\n"},
        {"app/text/modtext.cpp", "  #  include <platform/paths.h>\n#include \"missing.h\"\n"},
        {"app/mail/imap/imap.cpp", "#include \"../mapi/mapi.h\"\n"},
        {"app/mail/mapi/mapi.h", "// #include \"text/modtext.h\" only in a comment\n"},
        {"customcmd/hook.h", ""},
        {"cmd/admin/main.cpp", "#include <hook.h>\n#include \"text/modtext.h\"\n"},
    };
    const QMap<QString, QSet<QString>> edges = Edges(tree.graph());
    // Folders with empty sets have to be listed: a scanned folder is a node even if it includes
    // nothing from the others.
    const QMap<QString, QSet<QString>> expected{
        {"app/platform", {}},
        {"app/text", {"app/platform"}},
        {"app/mail/imap", {"app/mail/mapi"}},
        {"app/mail/mapi", {}},
        {"customcmd", {}},
        {"cmd/admin", {"customcmd", "app/text"}},
    };
    EXPECT_EQ(edges, expected);
}

TEST(FolderGraph, NamesEachArrowAgainstTheOrder)
{
    // One arrow, and whether it breaks the order.
    struct Case {
        const char *shows;
        QString from, to;
        bool wrong;
    };
    const Case cases[] = {
        {"down the order", "app/text", "app/platform", false},
        {"up the order", "app/platform", "app/text", true},
        {"between two folders of one room", "app/mail/imap", "app/mail/mapi", false},
        {"a room outside the order sits on top", "app/platform", "app/mail", true},
        {"from a room outside the order down", "app/mail/imap", "app/settings", false},
        {"a command onto the rooms", "cmd/admin", "app/phonemsg", false},
        {"a room onto a command", "app/settings", "customcmd", true},
        {"two commands side by side", "cmd/admin", "customcmd", true},
    };
    for (const Case &c : cases) {
        FolderGraph graph;
        // Only the number of arrows is compared, so the example line can be anything. From
        // app/platform (level 0) to app/mail (outside the order, level 4) counts as wrong; from
        // app/mail to app/settings (level 3) does not.
        graph.arrows[c.from][c.to] = "x.cpp:1 includes y.h";
        EXPECT_EQ(ArrowsAgainstOrder(graph, Order).size(), c.wrong ? 1 : 0) << c.shows;
    }
}

TEST(FolderGraph, ReportsACycleWithTheLinesThatCloseIt)
{
    const Tree tree{
        {"app/settings/settings.h", ""},
        {"app/settings/settings.cpp", "#include \"phonemsg/notetext.h\"\n"},
        {"app/phonemsg/notetext.h", ""},
        {"app/phonemsg/notetext.cpp", "#include \"notetext.h\"\n\n#include \"settings/settings.h\"\n"},
    };
    const QStringList expected{
        "folders in a cycle: app/phonemsg -> app/settings -> app/phonemsg",
        "  app/phonemsg/notetext.cpp:3 includes settings/settings.h",
        "  app/settings/settings.cpp:1 includes phonemsg/notetext.h",
        "arrow up the order: app/phonemsg -> app/settings (settings sits at or above phonemsg): "
        "app/phonemsg/notetext.cpp:3 includes settings/settings.h",
    };
    EXPECT_EQ(FolderProblems(tree.graph(), Order), expected);
}

TEST(Cycles, OneForEachKnot)
{
    // Two knots, a-b-c and d-e, joined by b -> d, which has no way back and so must not merge
    // them. f points to itself, and g leads into the first knot without being part of it.
    const QMap<QString, QSet<QString>> edges{
        {"a", {"b"}}, {"b", {"c", "d"}}, {"c", {"a"}}, {"d", {"e"}},
        {"e", {"d"}}, {"f", {"f"}},      {"g", {"a"}},
    };
    const QList<QStringList> expected{{"a", "b", "c", "a"}, {"d", "e", "d"}, {"f", "f"}};
    EXPECT_EQ(Cycles(edges), expected);
    // A plain chain has no way back and gives nothing.
    EXPECT_TRUE(Cycles({{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}).isEmpty());
}

// The shape `cmake --graphviz` writes.
const char *const Dot = R"(digraph "Ringwell" {
node [
  fontsize = "12"
];
subgraph clusterLegend {
  legendNode0 [ label = "Executable", shape = egg ];
  legendNode0 -> legendNode1 [ style = solid ];
}
    "node0" [ label = "rw_text", shape = octagon ];
    "node1" [ label = "rw_platform", shape = octagon ];
    "node0" -> "node1"  // rw_text -> rw_platform
    "node2" [ label = "Qt6::PrintSupport", shape = doubleoctagon ];
    "node1" -> "node2" [ style = dotted ] // rw_platform -> Qt6::PrintSupport
    "node3" [ label = "Qt6::Widgets", shape = doubleoctagon ];
    "node2" -> "node3" [ style = dashed ] // Qt6::PrintSupport -> Qt6::Widgets
    "node4" [ label = "Qt6::Core", shape = doubleoctagon ];
    "node3" -> "node4" [ style = dashed ] // Qt6::Widgets -> Qt6::Core
    "node5" [ label = "rw_settings", shape = octagon ];
    "node5" -> "node4"  // rw_settings -> Qt6::Core
    "node6" [ label = "rw_mail", shape = octagon ];
    "node7" [ label = "rw_data", shape = octagon ];
    "node6" -> "node7"  // rw_mail -> rw_data
    "node7" -> "node6"  // rw_data -> rw_mail
}
)";

TEST(LinkGraph, FollowsEveryKindOfLinkToAForbiddenLibrary)
{
    const LinkGraph graph = ReadGraphviz(Dot);
    // The chain passes a plain, a dotted and a dashed edge: the style of a link makes no
    // difference to the search.
    EXPECT_EQ(LinkChain(graph, "rw_text", "Qt6::Widgets"),
              QStringList({"rw_text", "rw_platform", "Qt6::PrintSupport", "Qt6::Widgets"}));
    // Links are followed in their direction only. rw_settings links Qt6::Core, which Widgets links
    // as well, but that does not lead to Widgets.
    EXPECT_TRUE(LinkChain(graph, "rw_settings", "Qt6::Widgets").isEmpty());
    EXPECT_FALSE(graph.links.contains("Executable")) << "the legend is not a target";
}

TEST(LinkGraph, NamesTheCoreLibrariesThatBreakTheRules)
{
    // Cycles come first, then the core libraries in the order they are passed. rw_settings is
    // passed too and must add no line, and rw_jet is not in the graph.
    const QStringList expected{
        "targets in a link cycle: rw_data -> rw_mail -> rw_data",
        "core library rw_text links Qt6::Widgets: "
        "rw_text -> rw_platform -> Qt6::PrintSupport -> Qt6::Widgets",
        "core library rw_jet is not a target of the build",
    };
    EXPECT_EQ(LinkProblems(ReadGraphviz(Dot), {"rw_settings", "rw_text", "rw_jet"},
                           {"Qt6::Widgets"}),
              expected);
}

// The whole check, as the build runs it, on a small tree: the rooms' includes and a project whose
// libraries stand for the program's without building anything.
TEST(LayeringCheck, FailsOnAPlantedFaultAndPassesWithoutIt)
{
    // The language NONE spares the project a compiler, and interface libraries need no sources.
    // rw_platformui links the widgets from the start, which is allowed because it is not among the
    // core libraries passed below; the last case breaks the rule only by linking rw_platform to
    // it.
    const QString cleanProject = "cmake_minimum_required(VERSION 3.25)\nproject(Small NONE)\n"
                                 "add_library(rw_text INTERFACE)\n"
                                 "target_link_libraries(rw_text INTERFACE rw_platform)\n"
                                 "add_library(rw_platform INTERFACE)\n"
                                 "add_library(rw_platformui INTERFACE)\n"
                                 "add_library(Qt6::Widgets INTERFACE IMPORTED)\n"
                                 "target_link_libraries(rw_platformui INTERFACE Qt6::Widgets)\n";
    // The status is the exit code expected of the checker. An empty problem means that no text is
    // looked for in the output.
    struct Case {
        const char *shows;
        QString textHeader;
        QString project;
        int status;
        QString problem;
    };
    const Case cases[] = {
        {"a tree in order", "#include \"platform/paths.h\"\n", cleanProject, 0, {}},
        {"an include up the order", "#include \"platform/paths.h\"\n", cleanProject, 1,
         "arrow up the order: app/platform -> app/text"},
        {"a core library that links widgets through another", "",
         cleanProject + "target_link_libraries(rw_platform INTERFACE rw_platformui)\n", 1,
         "core library rw_text links Qt6::Widgets: rw_text -> rw_platform -> rw_platformui -> "
         "Qt6::Widgets"},
    };
    for (const Case &c : cases) {
        // The expected text also shapes the tree: a problem that starts with "arrow" gives paths.h
        // an include of modtext.h. Rewording the start of that text would leave the planted
        // include out.
        const bool upward = c.problem.startsWith("arrow");
        // Made anew for each case, so no files of an earlier run remain in the folder.
        const Tree tree{
            {"CMakeLists.txt", c.project},
            {"app/platform/paths.h", upward ? "#include \"text/modtext.h\"\n" : ""},
            {"app/text/modtext.h", c.textHeader},
        };
        QProcess check;
        // Both streams are read as one, so the problem is found whichever it is written to, and a
        // failed case prints everything.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(LAYERINGCHECK,
                    {"--source", tree.path(), "--folders", "app", "--include", "app", "--order",
                     "platform,text", "--core", "rw_platform,rw_text", "--forbid", "Qt6::Widgets",
                     "--cmake", CMAKE_COMMAND, "--", "-G", "Ninja"});
        // Two minutes instead of QProcess's default of 30 seconds, as CMake has to configure a
        // project in each case. ASSERT ends the test here because a process still running has no
        // exit code to compare.
        ASSERT_TRUE(check.waitForFinished(120'000)) << c.shows;
        const QString output = QString::fromUtf8(check.readAll());
        EXPECT_EQ(check.exitCode(), c.status) << c.shows << "\n" << qPrintable(output);
        if (!c.problem.isEmpty()) {
            // Only part of the output is matched, as other lines may stand beside it: the planted
            // include also closes a cycle, since modtext.h includes paths.h.
            EXPECT_TRUE(output.contains(c.problem)) << c.shows << "\n" << qPrintable(output);
        }
    }
}

} // namespace
