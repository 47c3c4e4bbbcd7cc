/*
 * Turns an errno value into a German sentence for the Windows build. A fixed table supplies the
 * known texts, and a numbered fallback covers the rest, so a caller gets a non-empty text for
 * whatever code it passes. The literals must be compiled as UTF-8, because systemErrorText decodes
 * the result as such.
 */
#include "platform/errortexts.h"

#include <cerrno>
#include <string>

namespace platform {

namespace {

// Null means that the code has no text here. Each errno that errnoFromWindows returns has a case,
// so a mapping added there needs one here too, or the user sees only a number.
const char *knownText(int code)
{
    switch (code) {
    case EPERM:
        return "Die Operation ist nicht erlaubt";
    case ENOENT:
        return "Datei oder Verzeichnis nicht gefunden";
    case EIO:
        return "Eingabe-/Ausgabefehler";
    case ENXIO:
        return "Kein passendes Gerät bzw. keine passende Adresse gefunden";
    case E2BIG:
        return "Die Argumentliste ist zu lang";
    case EBADF:
        return "Ungültiger Dateideskriptor";
    case EAGAIN:
        return "Die Ressource ist zur Zeit nicht verfügbar";
    case ENOMEM:
        return "Nicht genügend Hauptspeicher verfügbar";
    case EACCES:
        return "Keine Berechtigung";
    case EBUSY:
        return "Das Gerät oder die Ressource ist belegt";
    case EEXIST:
        return "Die Datei existiert bereits";
    case EXDEV:
        return "Ungültiger Link über Gerätegrenzen hinweg";
    case ENODEV:
        return "Kein passendes Gerät gefunden";
    case ENOTDIR:
        return "Ist kein Verzeichnis";
    case EISDIR:
        return "Ist ein Verzeichnis";
    case EINVAL:
        return "Das Argument ist ungültig";
    case ENFILE:
        return "Zu viele offene Dateien im System";
    case EMFILE:
        return "Zu viele offene Dateien";
    // This text and the one for EPIPE end in a bracket, whose code lies below that of the full
    // stop, so errorDisplayText appends no "." to them.
    case ETXTBSY:
        return "Das Programm kann nicht ausgeführt oder verändert werden (busy)";
    case EFBIG:
        return "Die Datei ist zu groß";
    case ENOSPC:
        return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
    case ESPIPE:
        return "Nicht erlaubter Seek";
    case EROFS:
        return "Das Dateisystem ist nur lesbar";
    case EMLINK:
        return "Zu viele Links";
    case EPIPE:
        return "Datenübergabe unterbrochen (broken pipe)";
    case ENAMETOOLONG:
        return "Der Dateiname ist zu lang";
    case ENOSYS:
        return "Die angeforderte Funktion ist nicht implementiert";
    case ENOTEMPTY:
        return "Das Verzeichnis ist nicht leer";
    case ELOOP:
        return "Zu viele Ebenen aus symbolischen Links";
    case EINTR:
        return "Unterbrechung während des Betriebssystemaufrufs";
    // Both labels can stand in one switch only because the Windows runtime gives them different
    // values; equal ones would not compile.
    case ENOTSUP:
    case EOPNOTSUPP: // one and the same error in glibc
        return "Die Operation wird nicht unterstützt";
    case EOVERFLOW:
        return "Der Wert ist zu groß für den definierten Datentyp";
    case ETIMEDOUT:
        return "Die Wartezeit für die Verbindung ist abgelaufen";
    case EDEADLK:
        return "Verklemmung beim Zugriff auf eine Ressource vermieden";
    case ENOLCK:
        return "Keine Sperren verfügbar";
    case ECANCELED:
        return "Die Operation wird abgebrochen";
    case EILSEQ:
        return "Ungültiges oder unvollständiges Multi-Byte- oder Wide-Zeichen";
    default:
        return nullptr;
    }
}

} // namespace

std::string systemErrorTextUtf8(int code)
{
    if (const char *text = knownText(code))
        return text;
    // Code 9999 gives "Unbekannter Fehler 9999"; 0 has no case either and ends up here as well.
    return "Unbekannter Fehler " + std::to_string(code);
}

} // namespace platform
