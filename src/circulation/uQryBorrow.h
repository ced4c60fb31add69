#pragma once

// The query windows of the loan views and their launchers:
//   TFrmQryBorrow / TFrmQryBorrow1     "借书查询", with ChkDest "有预约": items reserved by someone;
//   TFrmQryLent / TFrmQryLent1         "还书查询", with ChkDest "未交罚款": fines not collected;
//   TFrmQryOperator / TFrmQryOperator1 "操作员查询".
// The search button asks the condition again; a cancelled dialog keeps condition, caption and
// rows. A click on ChkDest runs the current condition again.

#include "uBaseQuery.h"
#include "uLoanQueries.h"

#include <memory>

class QCheckBox;

class TFrmQryLoans : public TMDIBaseQuery {
    Q_OBJECT
public:
    TFrmQryLoans(TLoanQueryKind kind, bool periodical, QWidget* parent);

    // Inherited; the help topic; the rows, unless the launcher ran them already.
    void InitForm() override;
    // Inherited (empties Condition); the condition dialog again, then the rows.
    void BtFindClick() override;
    // Runs the window's statement with Condition and the check box.
    void RunQuery();
    void ChkDestClick();

    TLoanQueryKind Kind() const { return m_kind; }
    bool Periodical() const { return m_periodical; }

    QCheckBox* ChkDest = nullptr;   // none on the operator query

private:
    TLoanQueryKind m_kind;
    bool m_periodical;
};

class TFrmQryBorrow : public TFrmQryLoans {
    Q_OBJECT
public:
    explicit TFrmQryBorrow(QWidget* parent = nullptr);
};

class TFrmQryBorrow1 : public TFrmQryLoans {
    Q_OBJECT
public:
    explicit TFrmQryBorrow1(QWidget* parent = nullptr);
};

class TFrmQryLent : public TFrmQryLoans {
    Q_OBJECT
public:
    explicit TFrmQryLent(QWidget* parent = nullptr);
};

class TFrmQryLent1 : public TFrmQryLoans {
    Q_OBJECT
public:
    explicit TFrmQryLent1(QWidget* parent = nullptr);
};

class TFrmQryOperator : public TFrmQryLoans {
    Q_OBJECT
public:
    explicit TFrmQryOperator(QWidget* parent = nullptr);
};

class TFrmQryOperator1 : public TFrmQryLoans {
    Q_OBJECT
public:
    explicit TFrmQryOperator1(QWidget* parent = nullptr);
};

std::unique_ptr<TFrmQryLoans> NewLoanQuery(TLoanQueryKind kind, bool periodical, QWidget* parent);

// The launcher: the condition dialog; on OK the window with that condition and its caption,
// its rows read before it shows, modally. A failing statement throws before any window shows.
void RunLoanQuery(TLoanQueryKind kind, bool periodical, QWidget* parent);

// Puts a control of a query window on its caption row, left of the caption.
void AddToCaptionRow(TMDIBaseQuery& window, QWidget* control);
