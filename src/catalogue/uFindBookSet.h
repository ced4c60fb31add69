#pragma once

// The chooser of copy cataloguing: the rows an ISBN found, one of which the librarian takes.
// The caller gives the rows (SetRows), shows the chooser modally and, when Confirmed, reads
// the row left current (CurrentRow).

#include "uBaseCond.h"

#include <QList>
#include <QVariantMap>

class QStandardItemModel;
class QTableView;

class TFrmFindBookSet : public TFrmBaseCond {
    Q_OBJECT
public:
    explicit TFrmFindBookSet(QWidget* parent = nullptr);

    void SetRows(const QList<QVariantMap>& rows);
    // The current row, -1 when none.
    int CurrentRow() const;

    bool Confirmed = false;
    QTableView* DBGrid1;

protected:
    bool BuildCondition() override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItemModel* m_model;
};
