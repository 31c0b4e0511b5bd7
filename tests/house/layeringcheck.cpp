// Fails, naming each wrong arrow, when the sources' folders include one another in a cycle or up
// the order of the rooms, or when the targets link in a cycle or a core library links a library
// it must not. The link graph is the one CMake draws of a fresh configuration of the source.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "layering.h"

namespace {

QStringList List(const QCommandLineParser &parser, const QString &option)
{
    return parser.value(option).split(u',', Qt::SkipEmptyParts);
}

// The graph of a throw-away configuration, so that the build's own tree is left alone.
bool ReadLinkGraph(const QString &cmake, const QString &source, const QStringList &cmakeArguments,
                   layering::LinkGraph &graph, QTextStream &err)
{
    QTemporaryDir build;
    if (!build.isValid()) {
        err << "no temporary folder: " << build.errorString() << "\n";
        return false;
    }
    const QString dot = build.filePath(QStringLiteral("links.dot"));
    QProcess configure;
    configure.setProcessChannelMode(QProcess::MergedChannels);
    configure.start(cmake, QStringList{"-S", source, "-B", build.path(), "--graphviz=" + dot}
                               + cmakeArguments);
    if (!configure.waitForFinished(300'000) || configure.exitStatus() != QProcess::NormalExit
        || configure.exitCode() != 0) {
        err << "cmake did not configure the source:\n" << configure.readAll() << "\n";
        return false;
    }
    QFile file(dot);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err << "cmake wrote no graph " << dot << "\n";
        return false;
    }
    graph = layering::ReadGraphviz(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("cmake-arguments", "passed to the configuration", "[-- args...]");
    const QStringList options{"source", "folders", "include", "order", "core", "forbid", "cmake"};
    for (const QString &option : options)
        parser.addOption({option, option, option});
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QString source = parser.value("source");
    const layering::FolderGraph folders = layering::ReadFolderGraph(
        source, List(parser, "folders"), List(parser, "include"));
    QStringList problems = layering::FolderProblems(folders, List(parser, "order"));

    layering::LinkGraph links;
    if (!ReadLinkGraph(parser.value("cmake"), source, parser.positionalArguments(), links, err))
        return 2;
    problems << layering::LinkProblems(links, List(parser, "core"), List(parser, "forbid"));

    out << folders.arrows.size() << " folders, " << links.links.size() << " link targets read\n";
    for (const QString &problem : problems)
        out << problem << "\n";
    return problems.isEmpty() ? 0 : 1;
}
