#pragma once

#include <QList>
#include <QString>

// Notes of base-station work that the service may have done without the run seeing it
// through, kept beside the executable (folder "kximport-pending", one file a note, each
// written whole or not at all), so that a kill or a lost line at any moment leaves nothing
// the next run doubles and nothing it forgets:
// - a creation in flight: written before AddAcsEmployee, removed once the row's phone and
//   key are done;
// - a key the service could not be reached to assign to an employee it made.
// A base-station run settles every note left before it starts its rows.
namespace PendingNotes {

struct Note {
    enum class Kind { Creation, Key };
    Kind kind = Kind::Creation;
    QString pin;        // Creation: the PIN code drawn for the new person
    QString phone;      // Creation: the row's phone cell
    QString employeeId; // Key: the person the key is for
    QString keyNumber;  // Key
    QString start, end; // Key: the period as the service takes it, or empty
    QString fullName;   // as the log names the person
    QString dataFile;   // where the row came from
    int row = 0;
    QString path; // the note's file, once written or read
};

QString folder();
// Writes the note (replacing the one at note.path, if any); false with a reason.
bool write(Note& note, QString* error = nullptr);
void remove(Note& note);
// Every note, oldest first; unreadable files are left where they are and skipped.
QList<Note> readAll();

} // namespace PendingNotes
