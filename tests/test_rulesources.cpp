// The rule libraries take their context as arguments and return their decisions: no source of
// theirs (as their CMake targets list them) shows a message box, asks a question through the
// message seam, or reads the windows' session or the globals the session replaced. Comments and
// string literals do not count; anything else that names one does.

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// What the rules must not name.
const QSet<QString>& Forbidden()
{
    static const QSet<QString> names{
        // The message routines and the seam under them.
        QStringLiteral("ShowInfo"), QStringLiteral("ShowError"), QStringLiteral("ShowPlain"), QStringLiteral("ShowSaveFailed"),
        QStringLiteral("QueryYesNo"), QStringLiteral("QueryOkCancel"), QStringLiteral("ConfirmExitUnsaved"),
        QStringLiteral("SayDecision"), QStringLiteral("MsgBox"), QStringLiteral("MsgSeam"), QStringLiteral("SetMsgSeam"),
        QStringLiteral("TMsgSeam"),
        // The windows' session.
        QStringLiteral("AppSession"), QStringLiteral("InstallAppSession"),
        // The globals the session replaced.
        QStringLiteral("BusinessDate"), QStringLiteral("OperatorCode"), QStringLiteral("OperatorName"),
        QStringLiteral("LoginPassword"), QStringLiteral("CorpName"), QStringLiteral("BookFinePerDay"),
        QStringLiteral("MagzFinePerDay"), QStringLiteral("FineEnabled"), QStringLiteral("OverdueWarning"),
        QStringLiteral("RepeatBorrowWarning"), QStringLiteral("NewBookDays"), QStringLiteral("AppTitle")};
    return names;
}

// The headers that bring them.
const QSet<QString>& ForbiddenHeaders()
{
    static const QSet<QString> headers{QStringLiteral("uMsgSeam.h"), QStringLiteral("uMessages.h"), QStringLiteral("uAppSession.h")};
    return headers;
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Every forbidden name in the code of `text` (comments and literals left out) and every
// forbidden header it includes, as "line: name".
QStringList Findings(const QString& text)
{
    QStringList found;
    int line = 1;
    bool lineStart = true;   // only blanks so far on this line
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipTo = [&](qsizetype end) {
        for (; i < end && i < n; ++i)
            if (text[i] == u'\n')
                ++line;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (lineStart && c == u'#') {
            // A directive: an include names its header in quotes or brackets.
            const qsizetype end = text.indexOf(u'\n', i) < 0 ? n : text.indexOf(u'\n', i);
            const QString directive = text.mid(i + 1, end - i - 1).trimmed();
            if (directive.startsWith(QStringLiteral("include"))) {
                const QString quoted = directive.mid(7).trimmed();
                const qsizetype close = quoted.indexOf(quoted.startsWith(u'<') ? u'>' : u'"', 1);
                const QString header = quoted.mid(1, close < 0 ? -1 : close - 1);
                if (ForbiddenHeaders().contains(QFileInfo(header).fileName()))
                    found << QStringLiteral("%1: #include %2").arg(line).arg(header);
                i = end;
                continue;
            }
        }
        lineStart = false;
        if (text.mid(i, 2) == u"//") {
            i = text.indexOf(u'\n', i) < 0 ? n : text.indexOf(u'\n', i);
            continue;
        }
        if (text.mid(i, 2) == u"/*") {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            skipTo(end < 0 ? n : end + 2);
            continue;
        }
        if (c.isDigit()) {
            // A number, digit separators included.
            while (i < n && (isIdentChar(text[i]) || text[i] == u'.' || (text[i] == u'\'' && i + 1 < n && text[i + 1].isLetterOrNumber())))
                ++i;
            continue;
        }
        if (isIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && isIdentChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            if (i < n && text[i] == u'"' && (word == u"R" || word == u"u8R" || word == u"uR" || word == u"UR" || word == u"LR")) {
                // A raw string: R"delimiter( ... )delimiter".
                const qsizetype open = text.indexOf(u'(', i);
                const QString close = u')' + text.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = text.indexOf(close, open);
                skipTo(end < 0 ? n : end + close.size());
                continue;
            }
            if (Forbidden().contains(word))
                found << QStringLiteral("%1: %2").arg(line).arg(word);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // A string or character literal, escapes included.
            for (++i; i < n && text[i] != c && text[i] != u'\n'; ++i)
                if (text[i] == u'\\')
                    ++i;
            ++i;
            continue;
        }
        ++i;
    }
    return found;
}

// The sources of the rule libraries: "library<TAB>folder<TAB>source<TAB>source..." per line.
struct TRuleLibrary {
    QString name;
    QStringList sources;   // absolute paths
};

QList<TRuleLibrary> RuleLibraries()
{
    QList<TRuleLibrary> libraries;
    QFile f(QStringLiteral(ZERDO_RULE_SOURCES));
    if (!f.open(QIODevice::ReadOnly))
        return libraries;
    for (const QString& row : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = row.split(u'\t', Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        TRuleLibrary lib{fields[0], {}};
        for (const QString& source : fields.mid(2)) {
            const QString path = QFileInfo(source).isAbsolute() ? source : fields[1] + u'/' + source;
            // Files the build generates (moc's) are not written by hand.
            if (!path.startsWith(QStringLiteral(ZERDO_BUILD_DIR)))
                lib.sources << path;
        }
        libraries << lib;
    }
    return libraries;
}

} // namespace

TEST(RuleSources, TheCheckFindsTheNamesInCodeOnly)
{
    struct Case {
        const char* what;
        const char* source;
        QStringList found;
    };
    const Case cases[] = {
        {"a call", "void f()\n{\n    ShowInfo(x);\n}\n", {QStringLiteral("3: ShowInfo")}},
        {"a question through the seam", "if (QueryYesNo(a, b))\n    MsgSeam().message(box);\n",
         {QStringLiteral("1: QueryYesNo"), QStringLiteral("2: MsgSeam")}},
        {"the windows' session", "const QDate d = AppSession().businessDate;", {QStringLiteral("1: AppSession")}},
        {"a removed global", "line.borrowDate = BusinessDate;", {QStringLiteral("1: BusinessDate")}},
        {"the header of the routines", "#include \"uPublic.h\"\n  #  include \"uMessages.h\"\n#include <uMsgSeam.h>\n",
         {QStringLiteral("2: #include uMessages.h"), QStringLiteral("3: #include uMsgSeam.h")}},
        {"comments", "// ShowInfo(x)\n/* QueryYesNo(\n ShowError */ int a;\n", {}},
        {"a line after a block comment counts", "/* one\n two */ ShowPlain(x);", {QStringLiteral("2: ShowPlain")}},
        {"strings and characters", "QStringLiteral(\"ShowInfo(\\\"x\\\")\"); char q = '\"'; ShowError(e);",
         {QStringLiteral("1: ShowError")}},
        {"a raw string", "auto s = R\"sql(SELECT CorpName FROM AcctInfo WHERE \")\" )sql\"; MsgBox(s);",
         {QStringLiteral("1: MsgBox")}},
        {"the column of the same name in SQL", "conn.exec(QStringLiteral(\"UPDATE AcctInfo SET CorpName = ?\"), {name});", {}},
        {"longer names", "m_ShowInfo = ShowInfoText + params.corpName + session.businessDate;", {}},
        {"digit separators", "const int n = 1'000'000; ShowInfo(n);", {QStringLiteral("1: ShowInfo")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Findings(QString::fromUtf8(c.source)), c.found);
    }
}

TEST(RuleSources, NoRuleLibraryShowsMessagesOrReadsTheWindowsSession)
{
    const QList<TRuleLibrary> libraries = RuleLibraries();
    QStringList names;
    for (const TRuleLibrary& lib : libraries)
        names << lib.name;
    // The check reads what the build lists (ZERDO_RULE_LIBRARIES), which may grow; an empty or
    // shortened list would check less than it should.
    for (const char* known : {"zdatabase", "zshellcore", "zadmincore", "zlabelscore", "zimportcore", "zcataloguecore",
                              "zcirculationcore", "vxdata", "zoutputcore", "zformats"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(known))) << known << " is not among " << names.join(u' ').toStdString();
    QStringList findings;
    int checked = 0;
    bool deskRules = false;
    for (const TRuleLibrary& lib : libraries) {
        for (const QString& path : lib.sources) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            for (const QString& finding : Findings(QString::fromUtf8(f.readAll())))
                findings << lib.name + u' ' + QFileInfo(path).fileName() + u':' + finding;
            ++checked;
            deskRules = deskRules || path.endsWith(QStringLiteral("/uCirculation.cpp"));
        }
    }
    EXPECT_TRUE(deskRules);
    EXPECT_GT(checked, 60);
    EXPECT_TRUE(findings.isEmpty()) << "rule sources that speak or read the windows' session:\n"
                                    << findings.join(u'\n').toStdString();
}
