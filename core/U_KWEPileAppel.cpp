#include "core/U_KWEPileAppel.h"

#include "platform/rtl/SysUtils.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Capture and rendering
// ---------------------------------------------------------------------------------------------

TKWEPileAppel TKWEPileAppel::Capturer(int Sauter)
{
    // backtrace() may list frames of its own (a sanitizer's interceptor) before Capturer's: the
    // first frame kept is found by its address, the return address of Capturer into its caller.
    const void* const retour = __builtin_return_address(0);
    constexpr int Capacite = 2 * TailleMax + 8;
    void* tampon[Capacite];
    const int lus = ::backtrace(tampon, Capacite);
    int debut = 1;
    for (int i = 0; i < lus; ++i)
        if (tampon[i] == retour) {
            debut = i;
            break;
        }
    debut += Sauter > 0 ? Sauter : 0;
    TKWEPileAppel pile;
    for (int i = debut; i < lus && pile.FNombre < TailleMax; ++i) {
        const auto adresse = reinterpret_cast<uintptr_t>(tampon[i]);
        if (adresse == 0)   // the stack ends at the first empty slot
            break;
        pile.FAdresses[size_t(pile.FNombre++)] = adresse;
    }
    return pile;
}

uintptr_t TKWEPileAppel::Adresse(int Index) const
{
    return Index >= 0 && Index < FNombre ? FAdresses[size_t(Index)] : 0;
}

QString TKWEPileAppel::Texte() const
{
    QString texte;
    for (int i = 0; i < FNombre; ++i)
        texte += QLatin1Char('$')
                 + QStringLiteral("%1").arg(qulonglong(FAdresses[size_t(i)]), 8, 16, QLatin1Char('0')).toUpper()
                 + QStringLiteral("\r\n");
    return texte;
}

// ---------------------------------------------------------------------------------------------
// Symbolisation with libdw
// ---------------------------------------------------------------------------------------------

namespace {

// The lookup callbacks must outlive every session that uses them.
char* CheminDebugInfo = nullptr;
const Dwfl_Callbacks RappelsDwfl = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    &CheminDebugInfo,
};

QString Demangler(const char* nom)
{
    int statut = 0;
    std::unique_ptr<char, decltype(&std::free)> clair(
        abi::__cxa_demangle(nom, nullptr, nullptr, &statut), &std::free);
    if (statut == 0 && clair)
        return QString::fromUtf8(clair.get());
    return QString::fromUtf8(nom);
}

// Line number and the address where that line's code starts; false when unknown.
bool LigneSource(Dwfl_Module* module, Dwarf_Addr adresse, int& ligne, Dwarf_Addr& debutLigne)
{
    Dwfl_Line* l = dwfl_module_getsrc(module, adresse);
    if (!l)
        return false;
    ligne = 0;
    debutLigne = 0;
    if (!dwfl_lineinfo(l, &debutLigne, &ligne, nullptr, nullptr, nullptr) || ligne <= 0)
        return false;
    return true;
}

}  // namespace

struct TKWEExceptionAnalyzer::Session {
    Dwfl* Dwfl_ = nullptr;
    QString Executable;   // canonical path of our own executable

    ~Session()
    {
        if (Dwfl_)
            dwfl_end(Dwfl_);
    }

    bool Charger()
    {
        Executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        Dwfl_ = dwfl_begin(&RappelsDwfl);
        if (!Dwfl_)
            return false;
        dwfl_report_begin(Dwfl_);
        const int erreur = dwfl_linux_proc_report(Dwfl_, getpid());
        dwfl_report_end(Dwfl_, nullptr, nullptr);
        return erreur == 0;
    }

    // The module holding the address when it is our own executable.
    Dwfl_Module* ModuleExecutable(Dwarf_Addr adresse) const
    {
        Dwfl_Module* module = dwfl_addrmodule(Dwfl_, adresse);
        if (!module)
            return nullptr;
        const char* nom = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
        if (!nom || QFileInfo(QString::fromUtf8(nom)).canonicalFilePath() != Executable)
            return nullptr;
        return module;
    }
};

TKWEExceptionAnalyzer::TKWEExceptionAnalyzer() = default;
TKWEExceptionAnalyzer::~TKWEExceptionAnalyzer() = default;

QString TKWEExceptionAnalyzer::LigneSymbole(uintptr_t Adresse)
{
    if (!FSession) {
        auto session = std::make_unique<Session>();
        if (!session->Charger())
            return QString();
        FSession = std::move(session);
    }
    if (Adresse == 0)
        return QString();
    // A return address points after its call: the call itself (its symbol and line) is one
    // byte earlier, which also keeps a call at the very end of a function in that function.
    const Dwarf_Addr appel = Dwarf_Addr(Adresse) - 1;
    Dwfl_Module* module = FSession->ModuleExecutable(appel);
    if (!module)
        return QString();

    GElf_Off decalageSymbole = 0;
    GElf_Sym symbole{};
    const char* nom = dwfl_module_addrinfo(module, appel, &decalageSymbole, &symbole, nullptr,
                                           nullptr, nullptr);
    if (!nom || !*nom)
        return QString();
    const uint64_t deplacement = uint64_t(decalageSymbole) + 1;   // from the symbol to Adresse
    QString ligne = Demangler(nom) + QStringLiteral(" : $") + QString::number(deplacement, 16).toUpper();

    if (deplacement < 0x40000) {
        const Dwarf_Addr debutFonction = Dwarf_Addr(Adresse) - deplacement;
        int ligneDebut = 0;
        Dwarf_Addr adresseLigneDebut = 0;
        int ligneAppel = 0;
        Dwarf_Addr adresseLigneAppel = 0;
        if (LigneSource(module, debutFonction, ligneDebut, adresseLigneDebut)
            && debutFonction >= adresseLigneDebut && debutFonction - adresseLigneDebut <= 0x2000
            && LigneSource(module, appel, ligneAppel, adresseLigneAppel))
            ligne += QStringLiteral(" (ligne %1, debut fonction ligne %2)").arg(ligneAppel).arg(ligneDebut);
    }
    return ligne;
}

QString TKWEExceptionAnalyzer::ObtenirPileAppel(const QString& Pile)
{
    static const QRegularExpression separateurs(QStringLiteral("\\s+"));
    QString resultat;
    const QStringList parties = Pile.split(separateurs, Qt::SkipEmptyParts);
    for (const QString& partie : parties) {
        const int64_t adresse = StrToInt64(partie);   // EConvertError for a non-integer text
        const QString ligne = LigneSymbole(uintptr_t(adresse));
        if (!ligne.isEmpty())
            resultat += ligne + QStringLiteral("\r\n");
    }
    return resultat;
}
