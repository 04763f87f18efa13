// What the management layer asks of the running program: the executable name it declares at
// start-up (the behaviour of the family's programs depends on it, never on the Linux binary's
// name), whether it runs as a library, and the end of the process with an exit code, through a
// hook that tests replace.
#pragma once
#include <QString>
#include <functional>

class KWEProgramme {
public:
    KWEProgramme() = delete;

    // Declares the executable name of the program ("pymcompta.exe", "pympaie.exe"...); an empty
    // name goes back to the running binary's file name.
    static void DeclarerNomExecutable(const QString& Nom);
    // The declared name, else the running binary's file name; lower-cased, double quotes removed.
    static QString NomExecutable();
    // The executable name is Nom, case ignored.
    static bool EstExecutable(const QString& Nom);

    // Folder of the running executable, without final separator (a declared one first: tests
    // and programs started from another folder declare theirs); full path of the executable.
    static QString RepertoireExecutable();
    static QString CheminExecutable();
    static void DeclarerRepertoireExecutable(const QString& Repertoire);

    // The program runs as a library loaded by another program (false for every program here).
    static bool EstLibrairie();
    static void DefinirLibrairie(bool Valeur);

    // Ends the process with the exit code: the hook when one is set, else the event loop is
    // asked to quit and the process exits.
    static void Arreter(int Code);
    // The hook; an empty function restores the default end.
    static void DefinirArret(std::function<void(int Code)> Arret);
    static const std::function<void(int Code)>& Arret();
};
