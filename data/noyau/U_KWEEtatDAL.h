// The data layer's process-wide state, from program start to program end: the engines registered
// with Jet as the default kind, the Jet connection-string format, the status indicator that the
// remote engine lights during a request, the two locks of KWEBdd.BloquerTables and
// KWEBdd.DebloquerTables and the list of anchored temporary tables. The program's start-up and the
// test main call Demarrer once and Arreter at the end; the calls nest (the first Demarrer sets
// the state up, the last Arreter releases it). The logical databases register themselves with
// their own registry (TKWEDataBase) and stay their owners' business.
#pragma once
#include <QString>
#include <mutex>

class QObject;

class TKWEEtatDAL {
public:
    static TKWEEtatDAL& Instance();

    void Demarrer();
    void Arreter();
    bool Demarre() const { return FDemarrages > 0; }

    std::mutex& VerrouBloquerTables() { return FVerrouBloquer; }
    std::mutex& VerrouDebloquerTables() { return FVerrouDebloquer; }

    // The status-bar panel and its status bar, unset until the application sets them.
    QObject* PanneauEtat = nullptr;
    QObject* BarreEtat = nullptr;

    // The Jet connection text set at start-up (file path, password).
    static QString FormatConnexionJetParDefaut();

private:
    TKWEEtatDAL() = default;
    int FDemarrages = 0;
    std::mutex FVerrouBloquer;
    std::mutex FVerrouDebloquer;
};
