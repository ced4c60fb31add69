#include "uWindows.h"

#include "uBookPubData.h"
#include "uBorrowBill.h"
#include "uBorrowBill1.h"
#include "uMagzDest.h"
#include "uMagzExccedlist.h"
#include "uMain.h"
#include "uFirstData.h"
#include "uReaderFirstData.h"
#include "uReaderTypeData.h"
#include "uReaderfine1.h"
#include "uSortSet.h"

void RegisterWindows(TFrmMain& main)
{
    // The main window's own entries (exit, change of operator, help, shortcut and about boxes,
    // screen lock) register themselves. The working windows follow here, one line each.
    main.RegisterMdiChild<TFrmBorrowBill>(QStringLiteral("NBorrow"));
    main.RegisterMdiChild<TFrmBorrowBill1>(QStringLiteral("NBorrowMagz"));
    main.RegisterMdiChild<TFrmBookExceedList>(QStringLiteral("BookExceedList"));
    main.RegisterMdiChild<TFrmMagzExceedList>(QStringLiteral("MagzExceedList"));
    main.RegisterMdiChild<TFrmBookPubData>(QStringLiteral("N21"));
    main.RegisterMdiChild<TFrmFirstData>(QStringLiteral("NBookWordSet"));
    main.RegisterMdiChild<TFrmReaderTypeData>(QStringLiteral("NReaderSortSet"));
    main.RegisterMdiChild<TFrmReaderFirstData>(QStringLiteral("NReaderWordSet"));
    main.RegisterOpener(QStringLiteral("NDest"), [&main] { ShowReservations(false, {}, &main); });
    main.RegisterOpener(QStringLiteral("NDest1"), [&main] { ShowReservations(true, {}, &main); });
    main.RegisterOpener(QStringLiteral("NFine"), [&main] {
        TFrmReaderFine dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("NFineMagz"), [&main] {
        TFrmReaderFine1 dlg(&main);
        dlg.exec();
    });
    main.RegisterOpener(QStringLiteral("NBookSortSet"), [&main] {
        TFrmSortSet dlg(&main);
        dlg.exec();
    });
}
