#pragma once

// What the catalogue's window tests share over AppDbTest: a column of query rows, the rows a
// list window holds, and leaving a box as an operator does.

#include "AppDbTest.h"
#include "uSqlDataSet.h"

#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <functional>

class CatalogueTest : public AppDbTest {
protected:
    // The first column of every row `sql` answers, as text.
    QStringList values(const QString& sql, const QVariantList& binds = {})
    {
        QStringList out;
        auto q = db().exec(sql, binds);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Every row of `data` from the first, each as `text` makes it; the current row stays.
    static QStringList ListedRows(TSqlDataSet* data, const std::function<QString(TSqlDataSet*)>& text)
    {
        QStringList out;
        if (data->IsEmpty())
            return out;
        const TBookmark here = data->GetBookmark();
        data->First();
        while (!data->Eof()) {
            out << text(data);
            data->Next();
        }
        data->GotoBookmark(here);
        return out;
    }
    // Every row's `column` of `data`, from the first.
    static QStringList ListedRows(TSqlDataSet* data, const QString& column)
    {
        return ListedRows(data, [&column](TSqlDataSet* d) { return d->FieldByName(column)->AsString(); });
    }
    // Leaves `box` as an operator does, with Tab.
    static void leave(QWidget* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // Puts `text` into the line edit `box`, then leaves it with Tab.
    static void leave(QWidget* box, const QString& text)
    {
        box->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(box))
            e->setText(text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
};
