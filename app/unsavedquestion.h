#ifndef UNSAVEDQUESTION_H
#define UNSAVEDQUESTION_H

#include <QString>

class QWidget;

/// The question asked before waveforms retrieved from the instrument, and in
/// no file yet, would be lost: by Exit, Clear Plot and Remove from Plot.
namespace unsavedquestion {

enum class Answer {
    Save,     ///< save first, then go on if everything was saved
    GoOn,     ///< go on without saving
    Cancel    ///< keep everything as it is
};

/// Asks `text` with the buttons `saveButton`, `goOnButton` and Cancel,
/// parented to `parent`. Cancel is the default and the Escape answer, so a
/// stray Return loses nothing.
Answer ask(QWidget *parent, const QString &text, const QString &saveButton, const QString &goOnButton);

} // namespace unsavedquestion

#endif
