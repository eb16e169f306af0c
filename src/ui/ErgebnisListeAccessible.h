#pragma once

class QAccessibleInterface;

// How the result list presents itself to a screen reader through UI Automation (Windows):
// as the list box it looks like, a list of list items each named with its entry, which
// NVDA and JAWS read as the entry alone. Qt's own interface makes it a one-column table,
// whose cells those readers announce with their row and column; Orca keeps that table,
// because it counts a list's items one call each (see ErgebnisListe.h).
namespace Kelvaro {

class TErgebnisListe;

// Makes every result list present itself as a list, from now on; on Windows only, called
// by the main window.
void InstallErgebnisListeAccessible();

// The list's interface, made anew (tests look at it on every platform); like every
// accessible interface it is deleted through Qt's cache once registered there.
QAccessibleInterface* NewErgebnisListeAccessible(TErgebnisListe* AList);

} // namespace Kelvaro
