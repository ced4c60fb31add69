/*
 * Periodical fine desk: the base desk opened for the magazine item kind.
 */
#include "uReaderfine1.h"

TFrmReaderFine1::TFrmReaderFine1(QWidget* parent) : TFrmReaderFine(TItemKind::Magazine(), parent)
{
}
