#pragma once

// The book catalogue list (图书编目): the first thousand copies by Id when it opens, the quick
// search over code, title, call number and search codes, ISBN in any written form, or class,
// the condition dialog, the book editor for adding and editing, the delete of a copy that is
// not on loan, and the footer's count and price total over every listed row.

#include "uMDIBaseData.h"

#include <functional>

class QLabel;
class QLineEdit;
class TFrmBookData;
struct TCatalogueDesc;

// What imports copies from Excel into the catalogue. The import wizard fills it at start-up;
// while it is empty the button stays disabled.
struct TBookListOutputs {
    std::function<void(TFrmBookData& list)> ImportExcel;
};
TBookListOutputs& BookListOutputs();
// The same for the periodical list.
TBookListOutputs& MagzListOutputs();

class TFrmBookData : public TMDIBaseData {
    Q_OBJECT
public:
    explicit TFrmBookData(QWidget* parent = nullptr);

    // The first screen: the first thousand copies by Id.
    static constexpr int FirstRows = 1000;

    void InitForm() override;
    bool CanDelete() override;
    void BtAddClick() override;
    void BtEditClick() override;
    void BtFindClick() override;
    // Lists the copies meeting `condition` (empty: every copy), all of them, with the footer.
    void ShowCondition(const TSqlCondition& condition);
    // Opens the list on the copies meeting `condition`, at most `maxRows` (0: all), without the
    // footer. A failed statement leaves the list as it was.
    void OpenList(const TSqlCondition& condition, int maxRows);
    // The quick search (also Enter in any of its boxes).
    void SbtFindClick();
    virtual void SbtSortClick();
    void BtExcelClick();
    // The footer: the price total and the count of the listed rows.
    void ShowTotals();
    // The Id of the current row; empty for an empty list.
    QString CurrentId() const;

    // The condition of the list now shown (empty: every copy).
    TSqlCondition ListCondition;

    QLabel* Label1;
    QLineEdit* Editcode;
    QLineEdit* EditSort;
    QToolButton* SbtSort;
    QLabel* LabelIsbn;
    QLineEdit* EditIsbn;
    QToolButton* SbtFind;
    QLineEdit* EditPrice;
    QLineEdit* EditQty;
    QToolButton* BtExcel;

protected:
    // The twin catalogues (periodicals) change these: the tables, the list's order, the editor
    // and the condition dialog.
    virtual const TCatalogueDesc& Desc() const;
    virtual QString ListOrder() const;
    // Runs the editor on a new row (add) or the row with Id `id`; the Id saved last, or empty.
    virtual QString RunEditor(bool add, const QString& id);
    // Runs the condition dialog; false when it was cancelled.
    virtual bool RunCondition(TSqlCondition* condition);
    // What imports rows from Excel into this list.
    virtual TBookListOutputs& Outputs() const;

    TSqlCondition DeleteGuard(const QString& code) const override;
    QString DeleteRefusal() const override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void editInDialog(bool add);
    void locateId(const QString& id);
};
