#pragma once

// "预约记录": the reservations of books (TFrmMagzDest: of periodicals). The opener gives the
// reservations to list; the window searches them, deletes one and shows a reader's contacts.

#include "uLoanList.h"

class QLineEdit;
class QPushButton;

class TFrmBookDest : public TFrmLoanList {
    Q_OBJECT
public:
    explicit TFrmBookDest(QWidget* parent = nullptr);

    // Lists the reservations that meet `condition` (on the reservation row a, the item b and
    // the reader c), oldest first.
    void OpenReservations(const TSqlCondition& condition);
    // The statement of that list.
    static TPagedStatement ReservationStatement(bool periodical, const TSqlCondition& condition);
    // The list of a search for `text`: the reservations of the item code typed or of a title
    // containing it, oldest first, the same rows as ReservationStatement with that condition.
    static TPagedStatement SearchStatement(TDbConnection& conn, bool periodical, const QString& text);

    void EditCodeKeyPress();
    void BtDeleteClick();
    void BtLookClick();

    QLineEdit* EditCode;
    QPushButton* BtDelete;
    QPushButton* BtLook;
    QPushButton* BtClose;

protected:
    TFrmBookDest(bool periodical, QWidget* parent);
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_periodical;
};

// Shows the reservations that meet the condition, modally. `periodical` picks the periodical
// reservations.
void ShowReservations(bool periodical, const TSqlCondition& condition, QWidget* parent = nullptr);
