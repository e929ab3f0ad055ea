#ifndef UNSAVEDQUESTION_H
#define UNSAVEDQUESTION_H

#include <QString>

#include <functional>

class QWidget;

/// The question asked before waveforms retrieved from the instrument, and in
/// no file yet, would be lost: by Exit, Clear Plot and Remove from Plot.
namespace unsavedquestion {

/// Asks `text` with the buttons `saveButton`, `goOnButton` and Cancel,
/// parented to `parent`. Cancel is the default and the Escape answer, so a
/// stray Return loses nothing. True when the user chose to go on, or chose
/// to save and `save` reports that everything was saved.
bool mayGoOn(QWidget *parent, const QString &text, const QString &saveButton, const QString &goOnButton,
             const std::function<bool()> &save);

} // namespace unsavedquestion

#endif
