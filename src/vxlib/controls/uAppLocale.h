#pragma once

// The program speaks Chinese whatever the machine's language: dates, month and weekday names
// and numbers as China writes them, in the program's own texts and in Qt's dialogs.

// Makes Chinese (China) the locale of the program's texts and of the widgets made after it
// (the date boxes and their calendars). Called before the application object exists (as
// TApplication does), it makes it the system's locale as Qt reads it for the run too, which
// some of Qt's dialogs write in (the file dialog's dates): Qt reads that once, from the
// environment, which is changed for that moment only. The C library's locale and what the
// program starts keep the machine's own.
void UseChineseLocale();
