// The settings text of a working environment: decoded into a record; a text that decodes is
// written again and must read back as the same 30 settings, and the written text is one JSON object.
#include "clientservice/U_ConfigEnvironnementJson.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonDocument>
#include <cstdlib>

namespace {
bool MemesReglagesFuzz(const TKWEEnvironnement& a, const TKWEEnvironnement& b)
{
    return a.WinProgramme == b.WinProgramme && a.WinCommun == b.WinCommun && a.WinCompta == b.WinCompta &&
           a.WinPaie == b.WinPaie && a.WinGestCab == b.WinGestCab && a.WinEtats == b.WinEtats &&
           a.WinImages == b.WinImages && a.WinTransfert == b.WinTransfert && a.WinTemporaire == b.WinTemporaire &&
           a.WinRoveRuda == b.WinRoveRuda && a.WinConfigMaj == b.WinConfigMaj &&
           a.WinRecupParamPerso == b.WinRecupParamPerso && a.DOSProgramme == b.DOSProgramme &&
           a.DOSCompta == b.DOSCompta && a.DOSPaie == b.DOSPaie && a.DOSGestCab == b.DOSGestCab &&
           a.DOSTemporaire == b.DOSTemporaire && a.DOSMorIx == b.DOSMorIx && a.ProgrammeGED == b.ProgrammeGED &&
           a.VendrixDossier == b.VendrixDossier && a.VendrixUtilMdp == b.VendrixUtilMdp &&
           a.VendrixRechercheDossier == b.VendrixRechercheDossier && a.VendrixPelmora == b.VendrixPelmora &&
           a.VendrixSQL == b.VendrixSQL && a.GedorimServeur == b.GedorimServeur && a.GedorimBase == b.GedorimBase &&
           a.GedorimForcerCodeCabinet == b.GedorimForcerCodeCabinet && a.Libelle == b.Libelle &&
           a.ImageDeFond == b.ImageDeFond && a.VerifierMiseAJour == b.VerifierMiseAJour;
}
}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TKWEEnvironnement e;
    e.Numero = QStringLiteral("3");
    e.JsonConfig = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (e.JsonConfig.isEmpty() || !LireConfigEnvironnement(e))
        return 0;
    TKWEEnvironnement relu;
    relu.JsonConfig = EcrireConfigEnvironnement(e);
    if (!QJsonDocument::fromJson(relu.JsonConfig.toUtf8()).isObject())
        std::abort();
    // Optional members the text lacked keep the record's start values on both sides.
    relu.WinConfigMaj = !e.WinConfigMaj;   // must be overwritten by the written text
    if (!LireConfigEnvironnement(relu) || !MemesReglagesFuzz(e, relu))
        std::abort();
    return 0;
}
