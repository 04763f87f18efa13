// Environment variables a test changes (the temporary folder, the settings folders), given back
// as they were when the object goes: unset again when they were not set.
#pragma once
#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <initializer_list>
#include <utility>

namespace etatstest {

class TEnvironnementRestaure {
public:
    TEnvironnementRestaure(std::initializer_list<const char*> Noms = {"TMPDIR", "KWE_REGISTRE"})
    {
        for (const char* n : Noms)
            FValeurs.append({n, qEnvironmentVariableIsSet(n) ? qgetenv(n) : QByteArray()});
    }
    ~TEnvironnementRestaure()
    {
        for (const auto& [nom, valeur] : FValeurs) {
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
        }
    }
    TEnvironnementRestaure(const TEnvironnementRestaure&) = delete;
    TEnvironnementRestaure& operator=(const TEnvironnementRestaure&) = delete;

private:
    QList<std::pair<const char*, QByteArray>> FValeurs;
};

} // namespace etatstest
