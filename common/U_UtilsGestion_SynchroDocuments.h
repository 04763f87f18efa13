// The files a dossier keeps in its folder on the workstation, kept in line with the copy of the
// remote data service when the dossier's base runs on the web-service engine: brought up to date
// from the server when the dossier opens, changes sent back when it closes. Files travel as bytes.
// Only plain files of the folder itself with one of the configured extensions are handled; a name
// the server gives is used only as such a file of the folder (no "..", no sub-folder).
#pragma once
#include <QString>
#include <QStringList>

class TKWEMoteurWebService;

class TSynchroDocuments {
public:
    // Ext: extensions without dot (empty: every file); the engine is not owned and must outlive
    // FermetureDossier.
    TSynchroDocuments(const QStringList& Ext, TKWEMoteurWebService* MoteurWebService);

    TKWEMoteurWebService* MoteurWS() const { return FMoteurWS; }
    // Fetches what the server has changed, deletes the files it does not have, and records each
    // file's digest. EGestion without engine.
    void OuvertureDossier(const QString& Rep);
    // Sends the new and changed files and the names of the deleted ones. EGestion without engine.
    void FermetureDossier();

    // "path=md5" lines (32 lower-case hexadecimal digits) of the folder as the opening left it.
    const QStringList& Empreintes() const { return SLHash; }
    QString Repertoire() const { return FRepertoire; }

    // The MD5 digest of a file's bytes (32 lower-case hexadecimal digits), read through a
    // read-only mapping; EGestion when the file cannot be read.
    static QString EmpreinteFichier(const QString& Chemin);
    // The file of the folder that a name given by the server stands for: its last path element
    // when the name holds no ".." element, that element is not "." and it has one of the
    // extensions (any when Extensions is empty); empty otherwise.
    static QString NomFichierAdmis(const QString& Nom, const QStringList& Extensions);

private:
    QStringList ListerRepertoire() const;
    void SynchroniserOuverture();
    void SynchroniserFermeture();

    QStringList ExtensionsARecuperer;
    TKWEMoteurWebService* FMoteurWS = nullptr;
    QStringList SLHash;
    QString FRepertoire;
};
