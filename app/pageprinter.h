#ifndef PAGEPRINTER_H
#define PAGEPRINTER_H

class QPrinter;
class QWidget;

/// Paints the whole widget, children included, onto one page of the printer:
/// scaled to fit with its proportions kept and centred on the page.
void printWidgetPage(QPrinter *printer, QWidget *widget);

#endif
