/*
 * Turns the two seed texts into rows and writes them. Classes reads the class text into a keyed
 * tree, and LayoutRows and ModuleRows each scan the whole layout text for their own bracket lines.
 * Insert then writes the administrator, its rights and every parsed row, one statement per row.
 */
#include "uSeedData.h"

#include <QStringList>

QList<TSeedData::TClassRow> TSeedData::Classes()
{
    // One class per line: "number name"; an indented line is a class under the last
    // unindented one. Keys are numbered from 0000 within each parent.
    QList<TClassRow> rows;
    // top counts unindented lines from -1, so the first top class gets key 0000. child restarts at
    // 0 under each top class.
    int top = -1;
    int child = 0;
    QString topKey;
    const QStringList lines = QString::fromUtf8(ClassText()).split(u'\n');
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        const bool indented = line.startsWith(u' ');
        const QString t = line.trimmed();
        // Without a space sp is -1, and left(-1) and mid(0) both give the whole text, so the name
        // repeats the number.
        const qsizetype sp = t.indexOf(u' ');
        const QString number = t.left(sp);
        const QString name = t.mid(sp + 1).trimmed();
        if (!indented) {
            ++top;
            child = 0;
            topKey = QStringLiteral("%1").arg(top, 4, 10, QChar(u'0'));
            // Top classes hang under "00": the third one gets key 0002.
            rows.append({topKey, number, name, QStringLiteral("00")});
        } else {
            // A child's key is its parent's key followed by its own four-digit index, so the
            // second child of 0002 is 00020001. An indented line before any unindented one gets
            // key 0000 and an empty parent.
            rows.append({topKey + QStringLiteral("%1").arg(child++, 4, 10, QChar(u'0')), number, name, topKey});
        }
    }
    return rows;
}

QList<TSeedData::TLayoutRow> TSeedData::LayoutRows()
{
    // "[layout Code]" starts a layout code; each following line is
    // "field|caption|width|visible|key", in column order.
    QList<TLayoutRow> rows;
    QString code;
    int order = 0;
    const QStringList lines = QString::fromUtf8(LayoutText()).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QStringLiteral("[layout ")) && line.endsWith(u']')) {
            // Strips the 8 characters of "[layout " and the closing bracket, so "[layout
            // Borrowinfo]" gives Borrowinfo.
            code = line.mid(8, line.size() - 9).trimmed();
            order = 0;
            continue;
        }
        if (line.startsWith(u'['))
            continue;
        const QStringList f = line.split(u'|');
        // Drops column lines that come before the first layout header, and lines without both a
        // caption and a width.
        if (code.isEmpty() || f.size() < 3)
            continue;
        TLayoutRow r;
        r.tableCode = code;
        r.columnsCode = f.value(0).trimmed();
        r.columnsName = f.value(1).trimmed();
        // A width that is not a number becomes 0.
        r.columnsLength = f.value(2).trimmed().toInt();
        // A missing visible field shows the column, and so does any value but 0; only 1 marks the
        // key.
        r.isVisible = f.value(3, QStringLiteral("1")).trimmed() != u"0";
        r.isKey = f.value(4, QStringLiteral("0")).trimmed() == u"1";
        // Order counts from 1 within each layout. "Code|图书编号|96|1|1" is order 2 of Borrowinfo: 96
        // wide, shown and the key.
        r.tableOrder = ++order;
        rows.append(r);
    }
    return rows;
}

QList<TSeedData::TModuleRow> TSeedData::ModuleRows()
{
    // "[module FormName=LayoutCode]" lines of the layout text.
    QList<TModuleRow> rows;
    const QStringList lines = QString::fromUtf8(LayoutText()).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QStringLiteral("[module ")) || !line.endsWith(u']'))
            continue;
        const QString body = line.mid(8, line.size() - 9);
        const qsizetype eq = body.indexOf(u'=');
        // eq > 0 drops a line with no form name before '='. "[module FrmQryBorrow=QryBorrow]"
        // gives FrmQryBorrow and QryBorrow.
        if (eq > 0)
            rows.append({body.left(eq).trimmed(), body.mid(eq + 1).trimmed()});
    }
    return rows;
}

void TSeedData::Insert(TDbConnection& conn)
{
    // The administrator starts with an empty password and has every right checked, ModuleId 0 to
    // RightCount - 1.
    conn.exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName, Duty, Passwords) VALUES (?, ?, ?, ?)"),
              {AdminCode(), QStringLiteral("系统管理员"), QStringLiteral("超级用户"), QStringLiteral("")});
    for (int id = 0; id < RightCount; ++id)
        conn.exec(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES (?, ?, ?)"),
                  {AdminCode(), id, true});
    for (const TClassRow& c : Classes())
        conn.exec(QStringLiteral("INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES (?, ?, ?, ?)"),
                  {c.sKey, c.sortCode, c.sortName, c.parentKey});
    for (const TModuleRow& m : ModuleRows())
        conn.exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES (?, ?)"),
                  {m.moduleCode, m.tableCode});
    for (const TLayoutRow& r : LayoutRows())
        conn.exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, "
                                 "ColumnsLength, IsKey, IsVisible) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {r.tableCode, r.columnsCode, r.columnsName, r.tableOrder, r.columnsLength, r.isKey, r.isVisible});
}
