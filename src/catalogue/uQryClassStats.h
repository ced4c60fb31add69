#pragma once

// The base of the statistics-by-class windows: a query window with a criteria row holding the
// class box. A class number typed into EditSort is looked up at every change; SpeedButton1
// (or "+"/F5 in the box) chooses a class in the classification tree. An empty box counts the
// top-level classes, a class the classes just below it; a number that names no class lists
// nothing, and one longer than a class number can be is refused before the count.

#include "uBaseQuery.h"

struct TClassStatement;
struct TItemKind;
class QHBoxLayout;
class QLineEdit;

class TQryClassStats : public TMDIBaseQuery {
    Q_OBJECT
public:
    TQryClassStats(const TItemKind& kind, QWidget* parent = nullptr);

    // The first counts (the top level), before the window shows: a launcher that gets an
    // engine error here shows no window. A window shown without it runs it on its first show.
    virtual void OpenStatistics() = 0;
    bool StatisticsOpened() const { return m_opened; }
    // The statistics' columns; the first counts when none ran yet.
    void InitForm() override;

    // The key of the class in EditSort (empty when the number names none).
    QString SortKey;
    // Whose classes the window counts: the root's key for an empty box, else SortKey.
    QString ParentKey() const;
    // Before a count: a class number longer than any class's is refused
    // naming the box ("输入的类别超过20个字符！", TSearchText), the box takes the focus and the result is
    // true; the window stays as it was.
    bool ClassRefused();

    // Looks the box's class number up.
    virtual void EditSortChange();
    // The classification tree; a chosen class goes into the box, which takes the focus.
    virtual void SpeedButton1Click();

    QFrame* PanelCond;       // the criteria row
    QHBoxLayout* CondRow;    // descendants add their criteria to it
    QLabel* LabelSort;       // 类别:
    QLineEdit* EditSort;
    QToolButton* SpeedButton1;

protected:
    // The rows of `statement`, shown from the top.
    void RunStatement(const TClassStatement& statement);
    bool FormEventFilter(QObject* watched, QEvent* event) override;

    const TItemKind& m_kind;
    bool m_opened = false;
};
