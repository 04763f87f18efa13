// Maintenance of Jet base files: compaction (with a repair when the compaction is refused),
// the reduction of the version table afterwards, and a logical database opened on a Jet file.
//
// A compaction works on copies: the file is copied to its ".AOK" name, the copy is compacted in
// a new private work folder (0700) of the user's temporary folder, removed afterwards, and only a
// compacted copy replaces the file (by an atomic rename); the ".AOK" copy stays, compacted. Every
// copy is written through the saving routine (TFichierSur): never through a link, with the base's
// own permission bits or fewer from its first byte, and renamed into place only once complete, so
// a full disk leaves the base and its ".AOK" as they were and raises. A file that neither
// compaction nor repair accepts is kept under its ".AER" name. A base that another process has
// open is refused.
#pragma once
#include <QString>
#include <functional>
#include <memory>

class TKWEDataBase;

class KWEBddJet {
public:
    KWEBddJet() = delete;
    // Creates a new, empty Jet base file, protected by MotDePasse when it is not empty;
    // EDatabaseError when the file exists or cannot be written.
    static void CreerFichierBase(const QString& NomFichierBase, const QString& MotDePasse = QString());
    // EDatabaseError when the base is held, a copy fails, or neither compaction nor repair succeeds.
    static void CompacterBase(const QString& NomFichierBase, const QString& MotDePasse);
    // Disconnects the database, compacts its engine's file, reduces its version table, and
    // reconnects it when it was connected (also after an error).
    static void CompacterBase(TKWEDataBase& Base, const QString& MotDePasse);
    // CompacterBase (Base) under the waiting window "Compactage de la base "<file>"...": true when
    // it succeeded; on failure the message goes to the log and the result is false.
    static bool CompacterBaseAvecAttente(TKWEDataBase& Base, const QString& MotDePasse);
    // Runs a processing under the waiting window showing Texte; registered at start-up by the
    // windows layer, replaced by tests. Without it the processing runs directly.
    static inline std::function<void(const QString& Texte, const std::function<void()>& Traitement)>
        ExecuterSousAttente;
    // Keeps only the row of the largest VER_NUM in the database's version table.
    static void ReduireTableVersion(TKWEDataBase& Base, const QString& MotDePasse);
    // A database on a Jet file, its structure file "DB_<file name>.STRUCT" unless named.
    static std::unique_ptr<TKWEDataBase> CreerConnexion(const QString& SrcConnexion, const QString& MdpConnexion,
                                                        const QString& RepBase, const QString& NomFicStruct,
                                                        bool Connecter);
};
