#pragma once

// The catalogue lists: the book catalogue (图书编目) and, over their own descriptors, the
// periodical catalogue and the pre-catalogue. The first thousand copies by Id when it opens, the quick
// search over code, title, call number and search codes, ISBN in any written form, or class,
// the condition dialog, the book editor for adding and editing, the delete of a copy that is
// not on loan, and the footer's count and price total over every listed row.

#include "uMDIBaseData.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class TFrmCatalogueList;
class TFrmBookDataEdit;
struct TCatalogueDesc;

// What imports copies from Excel into the catalogue. The import wizard fills it at start-up;
// while it is empty the button stays disabled.
struct TBookListOutputs {
    std::function<void(TFrmCatalogueList& list)> ImportExcel;
};
TBookListOutputs& BookListOutputs();
// The same for the periodical list and the pre-catalogue.
TBookListOutputs& MagzListOutputs();
TBookListOutputs& BookPreListOutputs();

class TFrmCatalogueList : public TMDIBaseData {
    Q_OBJECT
public:

    // The first screen: the first thousand copies by Id.
    static constexpr int FirstRows = 1000;

    void InitForm() override;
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
    // The list over the rows `desc` names (books, periodicals, the pre-catalogue); without codes
    // the rows are found by Id, the quick search has no code and a delete is never refused.
    TFrmCatalogueList(const TCatalogueDesc& desc, QWidget* parent);
    const TCatalogueDesc& desc() const { return *m_desc; }
    // What the twins change: the list's order, the editor, the condition dialog and what imports
    // rows from Excel.
    virtual QString ListOrder() const;
    // Runs the editor on a new row (add) or the row with Id `id`; the Id saved last, or empty.
    virtual QString RunEditor(bool add, const QString& id);
    // The editor RunEditor runs: the book editor or a twin of it.
    virtual std::unique_ptr<TFrmBookDataEdit> NewEditor();
    // Runs the condition dialog; false when it was cancelled.
    virtual bool RunCondition(TSqlCondition* condition);
    virtual TBookListOutputs& Outputs() const;
    // Lists the rows meeting the list's condition again, the footer with them; the row `id` current.
    void RequeryOn(const QString& id);

    TListDelete ListDelete() const override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void editInDialog(bool add);
    void locateId(const QString& id);

    const TCatalogueDesc* m_desc;
};

// The book catalogue list. The periodical list and the pre-catalogue are its siblings, not its
// descendants, so each menu entry finds only its own window open.
class TFrmBookData : public TFrmCatalogueList {
    Q_OBJECT
public:
    explicit TFrmBookData(QWidget* parent = nullptr);
};
