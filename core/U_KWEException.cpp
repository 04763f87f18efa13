/*
 * Builds error objects and holds the process-wide error handler. The private SansPile constructor
 * composes the message and stores its parts; the public constructors and CreateFmt go through it,
 * then record the call stack themselves. A wrapped exception is first turned into details text
 * with NomClasse and MessageDe. The handler sits in one holder that both GestionnaireErreurs and
 * DefinirGestionnaireErreurs use.
 */
#include "core/U_KWEException.h"

// Leaves FPile empty: the caller fills it in its own body, so this extra frame never counts among
// those skipped.
EKWEException::EKWEException(SansPile, const QString& fonction, const QString& details,
                             uint16_t code)
    : Exception(ConstruireMessage(fonction, details, code)), FDetails(details), FFonction(fonction),
      FCode(code)
{
}

// Each public constructor captures the stack itself, leaving its own frame out (Sauter 1), so
// that the first address is always the code that built the exception.
EKWEException::EKWEException(const QString& fonction, const QString& details, uint16_t code)
    : EKWEException(SansPile{}, fonction, details, code)
{
    FPile = TKWEPileAppel::Capturer(1);
}

namespace {
QString DetailsEnveloppes(const QString& details, const std::exception& e, bool masquerClasse)
{
    // Details "Lecture" and a std::runtime_error("vide") give "Lecture", LF, "  [Exception]vide":
    // no blank follows the bracket.
    QString d = details + QLatin1Char('\n') + QStringLiteral("  ");
    if (!masquerClasse)
        d += QLatin1Char('[') + EKWEException::NomClasse(e) + QLatin1Char(']');
    return d + EKWEException::MessageDe(e);
}
}

EKWEException::EKWEException(const QString& fonction, const QString& details,
                             const std::exception& e, bool masquerClasse, uint16_t code)
    : EKWEException(SansPile{}, fonction, DetailsEnveloppes(details, e, masquerClasse), code)
{
    FPile = TKWEPileAppel::Capturer(1);
}

EKWEException::EKWEException(const QString& fonction, const std::exception& e, bool masquerClasse,
                             uint16_t code)
    : EKWEException(SansPile{}, fonction, DetailsEnveloppes(QString(), e, masquerClasse), code)
{
    FPile = TKWEPileAppel::Capturer(1);
}

EKWEException EKWEException::CreateFmt(const QString& fonction, const QString& details,
                                       std::initializer_list<TVarRec> args, uint16_t code)
{
    EKWEException e(SansPile{}, fonction, Format(details, args), code);
    // Captured here, not in the constructor, so that the one frame skipped is CreateFmt's own.
    e.FPile = TKWEPileAppel::Capturer(1);
    return e;
}

QString EKWEException::ConstruireMessage(const QString& fonction, const QString& details,
                                         uint16_t code)
{
    if (code != 0)
        return fonction + QStringLiteral(" (") + QString::number(code) + QStringLiteral(") : ") + details;
    return fonction + QStringLiteral(" : ") + details;
}

QString EKWEException::NomClasse(const std::exception& e)
{
    if (auto* k = dynamic_cast<const Exception*>(&e))
        return k->ClassName();
    return QStringLiteral("Exception");
}

QString EKWEException::MessageDe(const std::exception& e)
{
    if (auto* k = dynamic_cast<const Exception*>(&e))
        return k->Message();
    // The text of a foreign exception is taken as UTF-8.
    return QString::fromUtf8(e.what());
}

namespace {
std::unique_ptr<TGestionnaireErreurs>& LeGestionnaireErreurs()
{
    // Created at the first call, so it can be used whatever the order of static initialisation.
    static std::unique_ptr<TGestionnaireErreurs> gestionnaire;
    return gestionnaire;
}
}  // namespace

TGestionnaireErreurs* GestionnaireErreurs()
{
    // A borrowed pointer: it dangles once DefinirGestionnaireErreurs replaces the handler.
    return LeGestionnaireErreurs().get();
}

void DefinirGestionnaireErreurs(std::unique_ptr<TGestionnaireErreurs> Gestionnaire)
{
    // The old handler is freed after the new one is in place: its destructor may report.
    std::unique_ptr<TGestionnaireErreurs> ancien = std::move(LeGestionnaireErreurs());
    // The move above left the holder null, so nothing is destroyed here; ancien goes on return.
    LeGestionnaireErreurs() = std::move(Gestionnaire);
}
