/*
 * Builds two graphs, one of folders from #include lines and one of build targets from Graphviz
 * text, and turns whatever breaks the layering rules into lines of text. ReadFolderGraph fills a
 * FolderGraph that FolderProblems checks twice: Edges strips it to bare names for Cycles, and
 * ArrowsAgainstOrder compares room levels. ReadGraphviz fills a LinkGraph that LinkProblems hands
 * to the same Cycles and then searches with LinkChain for each pair of core target and forbidden
 * library. QSet iterates in no fixed order, so sorted maps and explicit sorts keep the findings in
 * a steady order.
 */
#include "layering.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace layering {

namespace {

QString RelativeFolder(const QDir &root, const QString &path)
{
    // Folder names serve as graph keys, so they must be spelled exactly as Resolve's results are:
    // relative to the root and cleaned.
    return QDir::cleanPath(root.relativeFilePath(QFileInfo(path).path()));
}

// The tree's file that an include names, relative to the root, or empty.
QString Resolve(const QDir &root, const QString &fromFolder, const QString &name, bool quoted,
                const QStringList &includeFolders)
{
    QStringList candidates;
    // The including file's own folder goes first, so a sibling wins over a file of the same name
    // in an include folder.
    if (quoted)
        candidates << fromFolder + u'/' + name;
    for (const QString &folder : includeFolders)
        candidates << folder + u'/' + name;
    for (const QString &candidate : candidates) {
        // Cleaning folds "app/mail/imap/../mapi/mapi.h" into "app/mail/mapi/mapi.h", so that its
        // folder matches the key of the scanned one. A path that still starts with "../" has left
        // the root and is no file of the tree.
        const QString clean = QDir::cleanPath(candidate);
        if (!clean.startsWith(u"../") && QFileInfo(root.filePath(clean)).isFile())
            return clean;
    }
    return {};
}

} // namespace

FolderGraph ReadFolderGraph(const QString &rootPath, const QStringList &folders,
                            const QStringList &includeFolders)
{
    // Capture 1 is the opening quote or bracket, capture 2 the name. The anchor at the line start
    // keeps out includes behind "//", but there is no preprocessing: an include inside an #if
    // counts whether or not its condition holds.
    static const QRegularExpression include(
        QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    const QDir root(rootPath);
    FolderGraph graph;
    for (const QString &top : folders) {
        QDirIterator files(root.filePath(top), {"*.h", "*.c", "*.cpp"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString from = RelativeFolder(root, path);
            // Looking the folder up creates its entry, so a folder that includes nothing is still
            // a node of the graph.
            graph.arrows[from];
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            QTextStream text(&file);
            int lineNumber = 0;
            while (!text.atEnd()) {
                const QString line = text.readLine();
                ++lineNumber;
                const QRegularExpressionMatch match = include.match(line);
                if (!match.hasMatch())
                    continue;
                const QString target = Resolve(root, from, match.captured(2),
                                               match.captured(1) == u"\"", includeFolders);
                if (target.isEmpty())
                    continue;
                const QString to = QFileInfo(target).path();
                // Includes within a folder are no arrow, and the first include found for a pair of
                // folders stays as its example.
                if (to == from || graph.arrows[from].contains(to))
                    continue;
                graph.arrows[from][to] = QStringLiteral("%1:%2 includes %3")
                                             .arg(root.relativeFilePath(path))
                                             .arg(lineNumber)
                                             .arg(match.captured(2));
            }
        }
    }
    return graph;
}

QString RoomOf(const QString &folder)
{
    // Whole path parts are compared, so only a folder named exactly "app" opens rooms; "app"
    // itself, with a single part, is returned as it is.
    const QStringList parts = folder.split(u'/');
    if (parts.size() >= 2 && parts[0] == u"app")
        return parts[1];
    return folder;
}

QList<FolderArrow> ArrowsAgainstOrder(const FolderGraph &graph, const QStringList &order)
{
    // Rooms outside the order share the level above it.
    const auto level = [&](const QString &room) {
        // With four rooms in the order the levels run from 0 to 3, and a room missing from it gets
        // 4.
        const int index = order.indexOf(room);
        return index < 0 ? int(order.size()) : index;
    };
    QList<FolderArrow> wrong;
    for (auto from = graph.arrows.cbegin(); from != graph.arrows.cend(); ++from) {
        const QString fromRoom = RoomOf(from.key());
        for (auto to = from->cbegin(); to != from->cend(); ++to) {
            const QString toRoom = RoomOf(to.key());
            // Equal levels count as wrong, which forbids two rooms outside the order from
            // including each other. The test for the same room must come with it, or arrows
            // between folders of one room would be reported too.
            if (toRoom != fromRoom && level(toRoom) >= level(fromRoom))
                wrong.append({from.key(), to.key(), to.value()});
        }
    }
    return wrong;
}

QMap<QString, QSet<QString>> Edges(const FolderGraph &graph)
{
    QMap<QString, QSet<QString>> edges;
    for (auto from = graph.arrows.cbegin(); from != graph.arrows.cend(); ++from) {
        // The entry is made before the inner loop, so folders without arrows are kept as nodes
        // with an empty set.
        QSet<QString> &targets = edges[from.key()];
        for (auto to = from->cbegin(); to != from->cend(); ++to)
            targets.insert(to.key());
    }
    return edges;
}

QList<QStringList> Cycles(const QMap<QString, QSet<QString>> &edges)
{
    // Tarjan's strongly connected components; each component of more than one node, or a node
    // that reaches itself, holds a cycle, which a search inside the component then spells out.
    QHash<QString, int> index, low;
    QSet<QString> onStack;
    QStringList stack;
    QList<QSet<QString>> components;
    int next = 0;
    const auto targets = [&](const QString &node) {
        // A target that has no entry of its own gives an empty list, so edges may lead to nodes
        // that are not keys.
        QStringList sorted(edges.value(node).cbegin(), edges.value(node).cend());
        sorted.sort();
        return sorted;
    };
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const QString &)> visit = [&](const QString &node) {
        index[node] = low[node] = next++;
        stack.append(node);
        onStack.insert(node);
        for (const QString &to : targets(node)) {
            if (!index.contains(to)) {
                visit(to);
                low[node] = std::min(low[node], low[to]);
            } else if (onStack.contains(to)) {
                // Only nodes still on the stack may lower the value. One already taken off belongs
                // to a finished component, and counting it would merge a node that merely points
                // into a knot with the knot.
                low[node] = std::min(low[node], index[to]);
            }
        }
        // The node reaches an earlier one, so it stays on the stack until that one's component is
        // taken off.
        if (low[node] != index[node])
            return;
        QSet<QString> component;
        QString member;
        do {
            member = stack.takeLast();
            onStack.remove(member);
            component.insert(member);
        } while (member != node);
        // A lone node is a component too, but a cycle only when it has an edge to itself.
        if (component.size() > 1 || edges.value(node).contains(node))
            components.append(component);
    };
    for (auto node = edges.cbegin(); node != edges.cend(); ++node)
        if (!index.contains(node.key()))
            visit(node.key());

    QList<QStringList> cycles;
    for (const QSet<QString> &component : components) {
        QStringList members(component.cbegin(), component.cend());
        members.sort();
        // Starting at the alphabetically first member spells a given cycle the same way each time.
        const QString start = members.first();
        // The shortest way back to the start, inside the component.
        QHash<QString, QString> cameFrom;
        QStringList queue{start};
        QString last;
        // Breadth first, so the first edge found back to the start closes a shortest cycle through
        // it. Every member of a component can reach every other, so last is always found; for a
        // node that points to itself it is the start.
        while (!queue.isEmpty() && last.isEmpty()) {
            const QString node = queue.takeFirst();
            for (const QString &to : targets(node)) {
                if (!component.contains(to))
                    continue;
                if (to == start) {
                    last = node;
                    break;
                }
                if (!cameFrom.contains(to)) {
                    cameFrom[to] = node;
                    queue.append(to);
                }
            }
        }
        QStringList cycle{start};
        // Walks back from the last node and inserts each one right after the start, which reverses
        // the walk. For a -> b -> c -> a, last is c: the list grows from a to a, c, then a, b, c,
        // and the closing a follows.
        for (QString node = last; node != start; node = cameFrom.value(node))
            cycle.insert(1, node);
        cycle.append(start);
        cycles.append(cycle);
    }
    // Components are completed deepest first, so without this sort a knot further down the graph
    // would come before the one that leads to it.
    std::sort(cycles.begin(), cycles.end());
    return cycles;
}

LinkGraph ReadGraphviz(const QString &dot)
{
    // Both patterns want quoted ids of the form "node0", which passes over the unquoted legendNode
    // entries of the legend.
    static const QRegularExpression node(
        QStringLiteral(R"re("(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)")re"));
    static const QRegularExpression edge(QStringLiteral(R"re("(node\d+)"\s*->\s*"(node\d+)")re"));
    QHash<QString, QString> names;
    LinkGraph graph;
    for (const QString &line : dot.split(u'\n')) {
        QRegularExpressionMatch match = edge.match(line);
        if (match.hasMatch()) {
            // Ids turn into labels here, so both label lines must come before the edge that uses
            // them; an id not yet named would give an empty name.
            graph.links[names.value(match.captured(1))].insert(names.value(match.captured(2)));
            continue;
        }
        match = node.match(line);
        if (match.hasMatch()) {
            names[match.captured(1)] = match.captured(2);
            // Enters the target even if it links nothing, so that LinkProblems can tell it from
            // one the build lacks.
            graph.links[match.captured(2)];
        }
    }
    return graph;
}

QStringList LinkChain(const LinkGraph &graph, const QString &target, const QString &library)
{
    // Doubles as the set of visited nodes, which ends the search in a graph with cycles. The
    // target's empty predecessor stops the walk back below.
    QHash<QString, QString> cameFrom;
    QStringList queue{target};
    cameFrom[target] = QString();
    while (!queue.isEmpty()) {
        const QString node = queue.takeFirst();
        if (node == library) {
            QStringList chain;
            for (QString at = node; !at.isEmpty(); at = cameFrom.value(at))
                chain.prepend(at);
            return chain;
        }
        QStringList links(graph.links.value(node).cbegin(), graph.links.value(node).cend());
        // Among chains of equal length, the sort makes the choice the same on each run.
        links.sort();
        for (const QString &to : links) {
            if (!cameFrom.contains(to)) {
                cameFrom[to] = node;
                queue.append(to);
            }
        }
    }
    return {};
}

QStringList FolderProblems(const FolderGraph &graph, const QStringList &order)
{
    QStringList problems;
    // Needed beside the order check, which lets folders of one room include each other:
    // app/mail/imap and app/mail/mapi in a circle show up only here.
    for (const QStringList &cycle : Cycles(Edges(graph))) {
        problems << QStringLiteral("folders in a cycle: %1").arg(cycle.join(u" -> "));
        // Each neighbouring pair in a cycle is an edge of this graph, so its example line is there
        // to be printed.
        for (int i = 0; i + 1 < cycle.size(); ++i)
            problems << QStringLiteral("  %1").arg(graph.arrows[cycle[i]][cycle[i + 1]]);
    }
    for (const FolderArrow &arrow : ArrowsAgainstOrder(graph, order))
        problems << QStringLiteral("arrow up the order: %1 -> %2 (%3 sits at or above %4): %5")
                        .arg(arrow.from, arrow.to, RoomOf(arrow.to), RoomOf(arrow.from),
                             arrow.example);
    return problems;
}

QStringList LinkProblems(const LinkGraph &graph, const QStringList &coreTargets,
                         const QStringList &forbidden)
{
    QStringList problems;
    for (const QStringList &cycle : Cycles(graph.links))
        problems << QStringLiteral("targets in a link cycle: %1").arg(cycle.join(u" -> "));
    for (const QString &core : coreTargets) {
        // A name the build does not have would yield no chain and pass unnoticed, so it is a
        // problem in itself.
        if (!graph.links.contains(core)) {
            problems << QStringLiteral("core library %1 is not a target of the build").arg(core);
            continue;
        }
        for (const QString &library : forbidden) {
            const QStringList chain = LinkChain(graph, core, library);
            if (!chain.isEmpty())
                problems << QStringLiteral("core library %1 links %2: %3")
                                .arg(core, library, chain.join(u" -> "));
        }
    }
    return problems;
}

} // namespace layering
