/*
 * Reads and writes layout files as fixed-size binary records: a header, then one record per
 * component behind its type byte. To save, Copier lays an object's members out at hard-coded
 * offsets through TEnregOctets; to load, Coller checks a record's size and sets the members from
 * it. TCComposant::Lire drives loading: for older versions ConvertirFormat can rebuild a record in
 * the current layout, and ConvertirDonnees then adjusts stored values. Derived records extend
 * their base record, so a base size cannot change without moving the derived offsets. The version
 * must be read before the header, which picks its layout from it.
 */
#include "printing/miseenpage/U_CreationComposants_Fichier.h"

#include "core/U_KWEType.h"
#include "platform/rtl/CodePage.h"

#include <QIODevice>
#include <QtEndian>
#include <limits>

namespace {
// Control does not come back from here, so callers use it as a guard and carry on without an else.
void Endommage(const QString& Detail)
{
    throw EInOutError(QStringLiteral("Enregistrement incorrect : %1").arg(Detail));
}

// Copies Taille bytes of Source from Debut into Dest at Pos.
void Copier(QByteArray& Dest, int Pos, const QByteArray& Source, int Debut, int Taille)
{
    // Neither range is checked, so both buffers must already be large enough. Member functions
    // have to write ::Copier, because their class's own Copier would hide this one.
    std::copy_n(Source.constData() + Debut, Taille, Dest.data() + Pos);
}

// Lire throws on a short read, so a converter holds the complete old record before it picks bytes
// out by offset.
QByteArray LireAncien(TFichierCDE& Fichier, int Taille)
{
    return Fichier.Lire(Taille);
}
}

// ---------------------------------------------------------------------------------------------
QByteArray TFichierCDE::Lire(int Taille)
{
    // QIODevice::read may return fewer bytes than asked, at the end of the file or on an error.
    // Both cases throw, so the offsets used later rest on a full buffer.
    QByteArray octets = FFlux.read(Taille);
    if (octets.size() != Taille)
        throw EInOutError(QStringLiteral("Lecture au-delà de la fin du fichier"));
    return octets;
}

void TFichierCDE::Ecrire(const QByteArray& Octets)
{
    // The comparison covers a partial write as well as the -1 that QIODevice returns on an error.
    if (FFlux.write(Octets) != Octets.size())
        throw EInOutError(QStringLiteral("Ecriture du fichier impossible : %1").arg(FFlux.errorString()));
}

bool TFichierCDE::Fin() const
{
    // The file holds no component count, so the end of the stream is what marks the last record.
    return FFlux.atEnd();
}

// ---------------------------------------------------------------------------------------------
void TEnregOctets::Verifier(int Pos, int Taille) const
{
    // The test subtracts instead of adding, so a large Pos cannot overflow. In a 90-byte record a
    // 4-byte field may start at 86, since 86 > 86 is false, but not at 87.
    if (Pos < 0 || Taille < 0 || Pos > FOctets.size() - Taille)
        Endommage(QStringLiteral("champ hors de l'enregistrement"));
}

void TEnregOctets::EcrireOctet(int Pos, uint8_t Valeur)
{
    Verifier(Pos, 1);
    FOctets[Pos] = char(Valeur);
}

void TEnregOctets::EcrireEntier(int Pos, int32_t Valeur)
{
    Verifier(Pos, 4);
    // The conversion fixes the byte order on any machine and accepts unaligned addresses, which
    // matters because many fields start at odd offsets such as 17 or 21.
    qToLittleEndian<qint32>(Valeur, FOctets.data() + Pos);
}

void TEnregOctets::EcrireMot(int Pos, uint16_t Valeur)
{
    Verifier(Pos, 2);
    qToLittleEndian<quint16>(Valeur, FOctets.data() + Pos);
}

void TEnregOctets::EcrireChaine(int Pos, int Max, const QString& Texte)
{
    // A str[Max] field takes Max + 1 bytes, the length byte first, which is why a str[64] at 2 is
    // followed by a field at 67.
    Verifier(Pos, Max + 1);
    ShortString s;
    KWEChaine::ConvertirEnShortString(Texte, s);
    // A longer text is cut to the field: 70 characters in a str[64] store the length 64 and leave
    // no filler. The length byte must be the cut one, or LireChaine would refuse the record.
    const int n = std::min<int>(s[0], Max);
    FOctets[Pos] = char(n);
    std::copy_n(reinterpret_cast<const char*>(s.data()) + 1, n, FOctets.data() + Pos + 1);
    // The unused tail is cleared so that equal contents give equal bytes, even when the field is
    // written over an earlier, longer text.
    std::fill_n(FOctets.data() + Pos + 1 + n, Max - n, '\0');
}

void TEnregOctets::EcrireZone(int Pos, int Taille, const QByteArray& Octets)
{
    // A zone has no length byte. Content that fills it has no closing zero either, and LireZone
    // then takes the zone whole.
    Verifier(Pos, Taille);
    const int n = std::min<int>(int(Octets.size()), Taille);
    std::copy_n(Octets.constData(), n, FOctets.data() + Pos);
    std::fill_n(FOctets.data() + Pos + n, Taille - n, '\0');
}

void TEnregOctets::EcrireRect(int Pos, const TRectangle& R)
{
    // The rectangle is stored as its four edges, not as a width and a height, and takes 16 bytes.
    EcrireEntier(Pos, R.Left);
    EcrireEntier(Pos + 4, R.Top);
    EcrireEntier(Pos + 8, R.Right);
    EcrireEntier(Pos + 12, R.Bottom);
}

void TEnregOctets::EcrirePolice(int Pos, const TPolice& Font)
{
    // The font takes 42 bytes (kTaillePolice): style at 0, name as str[32] from 1 to 33, size at
    // 34, colour at 38. The fields that follow a font in each record count on that length.
    const TEnregPolice e = FontVersEnreg(Font);
    EcrireOctet(Pos, e.Style);
    EcrireChaine(Pos + 1, 32, e.Name);
    EcrireEntier(Pos + 34, e.Size);
    EcrireEntier(Pos + 38, e.Color);
}

uint8_t TEnregOctets::LireOctet(int Pos) const
{
    Verifier(Pos, 1);
    return uint8_t(FOctets[Pos]);
}

uint8_t TEnregOctets::LireEnum(int Pos, int Dernier) const
{
    // The bound is tested before the callers cast the byte to their enumeration, so no value above
    // the last one gets into a member. Adding a value at the end of an enumeration means raising
    // the bound its callers pass.
    const uint8_t v = LireOctet(Pos);
    if (v > Dernier)
        Endommage(QStringLiteral("valeur %1 hors de 0..%2 à l'octet %3").arg(v).arg(Dernier).arg(Pos));
    return v;
}

int32_t TEnregOctets::LireEntier(int Pos) const
{
    Verifier(Pos, 4);
    return qFromLittleEndian<qint32>(FOctets.constData() + Pos);
}

uint16_t TEnregOctets::LireMot(int Pos) const
{
    Verifier(Pos, 2);
    return qFromLittleEndian<quint16>(FOctets.constData() + Pos);
}

QString TEnregOctets::LireChaine(int Pos, int Max) const
{
    Verifier(Pos, Max + 1);
    // The cast to uint8_t keeps lengths from 128 to 255 positive where char is signed; a negative
    // n would slip past the test below.
    const int n = uint8_t(FOctets[Pos]);
    if (n > Max)
        Endommage(QStringLiteral("texte de %1 caractères dans un champ de %2 à l'octet %3").arg(n).arg(Max).arg(Pos));
    return AnsiToString(FOctets.mid(Pos + 1, n));
}

QByteArray TEnregOctets::LireZone(int Pos, int Taille) const
{
    Verifier(Pos, Taille);
    QByteArray zone = FOctets.mid(Pos, Taille);
    // Whatever follows the first zero is dropped, so this suits padded text but not binary content
    // that may contain zeros.
    const int fin = int(zone.indexOf('\0'));
    if (fin >= 0)
        zone.truncate(fin);
    return zone;
}

TRectangle TEnregOctets::LireRect(int Pos) const
{
    return {LireEntier(Pos), LireEntier(Pos + 4), LireEntier(Pos + 8), LireEntier(Pos + 12)};
}

TPolice TEnregOctets::LirePolice(int Pos) const
{
    TEnregPolice e;
    e.Style = LireOctet(Pos);
    e.Name = LireChaine(Pos + 1, 32);
    e.Size = LireEntier(Pos + 34);
    e.Color = LireEntier(Pos + 38);
    TPolice f;
    EnregVersFont(e, f);
    return f;
}

// ---------------------------------------------------------------------------------------------
int LireVersionCDE(TFichierCDE& Fichier)
{
    // Reads from the stream directly rather than through Lire, so a file that is too short gives
    // -1 instead of an exception.
    const QByteArray debut = Fichier.Flux().read(5);
    // The literal is split after \x03 because C, D and E are hexadecimal digits and would
    // otherwise be taken into the escape. The 3 is the length byte of the short string.
    if (debut.size() < 5 || !debut.startsWith(QByteArray("\x03" "CDE", 4)))
        return -1;
    // Going through uint8_t keeps a version byte of 255 from turning into -1, the value that means
    // no signature.
    return uint8_t(debut[4]);
}

QByteArray HeaderVersOctets(const TEnregHeader& H)
{
    // Offsets follow from the field sizes: a str[64] moves the next one by 65 (2, 67, 132, 197)
    // and a str[255] by 256 (197, 453, 709). OctetsVersHeader must use the same numbers.
    TEnregOctets e(kTailleHeader);
    e.EcrireOctet(0, H._TypeAcces);
    e.EcrireOctet(1, H._UtiliserMDP);
    e.EcrireChaine(2, 64, H._NomEtat);
    e.EcrireChaine(67, 64, H._Auteur);
    e.EcrireChaine(132, 64, H._MDP);
    e.EcrireChaine(197, 255, H._Commentaires);
    e.EcrireChaine(453, 255, H._Alias);
    e.EcrireChaine(709, 255, H._Table);
    e.EcrireChaine(965, 255, H._CheminCom);
    e.EcrireChaine(1221, 255, H._FichierCom);
    e.EcrireZone(1477, 42, H._Filler);
    e.EcrireOctet(1519, H._Orientation);
    e.EcrireMot(1520, H._TailleGrille);
    return e.Octets();
}

namespace {
QString& BaseParDefautEtatsFichier()
{
    // A local static is built on the first call, so the value can be set or read even while other
    // globals are still being initialised.
    static QString base;
    return base;
}
}   // namespace

void DefinirBaseParDefautEtats(const QString& NomBase) { BaseParDefautEtatsFichier() = NomBase; }
QString BaseParDefautEtats() { return BaseParDefautEtatsFichier(); }

TEnregHeader OctetsVersHeader(const QByteArray& Octets)
{
    // The total size is not tested first: a buffer under 1522 bytes makes one of the field reads
    // throw, at the latest the grid step at 1520. Extra bytes are ignored.
    const TEnregOctets e(Octets);
    TEnregHeader h;
    h._TypeAcces = TTypeAcces(e.LireEnum(0, taCommentaire));
    h._UtiliserMDP = e.LireBooleen(1);
    h._NomEtat = e.LireChaine(2, 64);
    h._Auteur = e.LireChaine(67, 64);
    h._MDP = e.LireChaine(132, 64);
    h._Commentaires = e.LireChaine(197, 255);
    h._Alias = e.LireChaine(453, 255);
    h._Table = e.LireChaine(709, 255);
    h._CheminCom = e.LireChaine(965, 255);
    h._FichierCom = e.LireChaine(1221, 255);
    // Taken with mid rather than LireZone, which would stop at the first zero; the 42 bytes thus
    // survive a load and a save unchanged.
    h._Filler = Octets.mid(1477, 42);
    h._Orientation = e.LireEnum(1519, 1);
    h._TailleGrille = e.LireMot(1520);
    return h;
}

void LireHeaderCDE(int Version, TFichierCDE& Fichier, TEnregHeader& Header)
{
    // Every number up to 4 selects the old layout, including the -1 of LireVersionCDE, so the
    // caller has to rule that out beforehand.
    if (Version <= 4) {
        const QByteArray ancien = Fichier.Lire(kTailleHeaderAncien);
        // The old header keeps the grid step as 32 bits at 1519, where the current one has the
        // orientation byte followed by 16 bits at 1520. A step of 8 passes; 70000 does not fit and
        // throws.
        const uint32_t grille = qFromLittleEndian<quint32>(ancien.constData() + 1519);
        if (grille > std::numeric_limits<uint16_t>::max())
            throw ERangeError(QStringLiteral("Erreur d'étendue : pas de grille %1").arg(grille));
        // Only the first 1477 bytes are laid out alike. The rest stays zero, so an old layout
        // comes in with an empty filler and as portrait.
        QByteArray courant(kTailleHeader, '\0');
        ::Copier(courant, 0, ancien, 0, 1477);
        TEnregHeader h = OctetsVersHeader(courant);
        h._TailleGrille = uint16_t(grille);
        // Assigned once everything has been read, so a failure leaves the caller's header as it
        // was.
        Header = h;
        return;
    }
    Header = OctetsVersHeader(Fichier.Lire(kTailleHeader));
}

void EcrireHeaderCDE(TFichierCDE& Fichier, const TEnregHeader& Header)
{
    // A text of more than 255 characters throws here, and the stream then receives neither
    // signature nor version.
    const QByteArray octets = HeaderVersOctets(Header);   // before anything is written
    Fichier.Ecrire(QByteArray("\x03" "CDE", 4) + char(kVersionCDE));
    Fichier.Ecrire(octets);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing one component.
void TCComposant::Lire(int Version, TFichierCDE& Fichier)
{
    // Starts at the record itself: the type byte that Ecrire puts in front must already have been
    // consumed, since it decides which class to create.
    if (Version == kVersionCDE)
        Coller(Fichier.Lire(GetTailleEnreg()));
    else if (Version >= 4 && Version < kVersionCDE) {
        // False means that the class has kept its layout since that version, and the record is
        // then read at its current size. An override must therefore return false before it reads
        // anything.
        if (!ConvertirFormat(Version, Fichier))
            Coller(Fichier.Lire(GetTailleEnreg()));
    } else
        throw EMoteurImpression(ceMauvaisFormat, QStringLiteral("version %1").arg(Version));
    // A loaded component is at least 5 by 5: a stored width of 2, or a negative one, becomes 5.
    if (Width < 5)
        Width = 5;
    if (Height < 5)
        Height = 5;
    // Comes last because it works on the members that Coller has just set. It also runs for the
    // current version, so overrides must leave up-to-date values alone.
    ConvertirDonnees(Version);
}

void TCComposant::Ecrire(TFichierCDE& Fichier) const
{
    // The record is built before the write, so a Copier that throws leaves no lone type byte in
    // the file.
    const QByteArray enreg = Copier();
    Fichier.Ecrire(QByteArray(1, char(GetTypeEnreg())) + enreg);
}

bool TCComposant::ConvertirFormat(int, TFichierCDE&)
{
    return false;
}

void TCComposant::ConvertirDonnees(int) {}

namespace {
void VerifierTaille(const QByteArray& Enreg, int Taille)
{
    // An exact match is required, because a record of another layout would otherwise be read at
    // shifted offsets and yield plausible but wrong values.
    if (Enreg.size() != Taille)
        Endommage(QStringLiteral("%1 octets au lieu de %2").arg(Enreg.size()).arg(Taille));
}

// Bounds, caption, transparency, auto-size, colour and font: the first 320 bytes of a label.
void EcrireTeteLabel(TEnregOctets& e, const TCLabel& L, const QString& Caption)
{
    e.EcrireRect(0, L.BoundsRect());
    e.EcrireChaine(16, 255, Caption);
    e.EcrireOctet(272, L.Transparent);
    e.EcrireOctet(273, L.AutoSize);
    e.EcrireEntier(274, L.Color);
    e.EcrirePolice(278, L.Font);
}

QString LireTeteLabel(const TEnregOctets& e, TCLabel& L)
{
    // The caption is returned rather than stored, so that Coller can hand it to CaptionLue after
    // the remaining fields have been set.
    const QString caption = e.LireChaine(16, 255);
    L.Transparent = e.LireBooleen(272);
    L.AutoSize = e.LireBooleen(273);
    L.SetBoundsRect(e.LireRect(0));
    L.Color = e.LireEntier(274);
    L.Font = e.LirePolice(278);
    return caption;
}
}

// ---------------------------------------------------------------------------------------------
QByteArray TCLabel::Copier() const
{
    TEnregOctets e(322);
    EcrireTeteLabel(e, *this, CaptionEnreg());
    e.EcrireOctet(320, Alignment);
    e.EcrireOctet(321, AncreStyle);
    return e.Octets();
}

void TCLabel::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, GetTailleEnreg());
    const TEnregOctets e(Enreg);
    const QString caption = LireTeteLabel(e, *this);
    // An invalid value throws midway, with the head already copied into the label; a component
    // whose Coller failed is partly overwritten and should be dropped.
    Alignment = TAlignment(e.LireEnum(320, taCenter));
    AncreStyle = TEltStyle(e.LireEnum(321, kDernierEltStyle));
    CaptionLue(caption);
}

QByteArray TCLabelCourt::Copier() const
{
    TEnregOctets e(131);
    e.EcrireRect(0, BoundsRect());
    // The short label has a str[64] caption where TCLabel has a str[255], so what follows sits 191
    // bytes earlier: transparency at 81 instead of 272.
    e.EcrireChaine(16, 64, Caption);
    e.EcrireOctet(81, Transparent);
    e.EcrireOctet(82, AutoSize);
    e.EcrireEntier(83, Color);
    e.EcrirePolice(87, Font);
    e.EcrireOctet(129, Alignment);
    e.EcrireOctet(130, AncreStyle);
    return e.Octets();
}

void TCLabelCourt::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 131);
    const TEnregOctets e(Enreg);
    Caption = e.LireChaine(16, 64);
    Transparent = e.LireBooleen(81);
    AutoSize = e.LireBooleen(82);
    SetBoundsRect(e.LireRect(0));
    Color = e.LireEntier(83);
    Font = e.LirePolice(87);
    Alignment = TAlignment(e.LireEnum(129, taCenter));
    AncreStyle = TEltStyle(e.LireEnum(130, kDernierEltStyle));
}

QByteArray TCXLabel::Copier() const
{
    TEnregOctets e(325);
    EcrireTeteLabel(e, *this, Caption);
    // The angle takes four bytes at 320, where TCLabel has its alignment, so the two records agree
    // only up to 319.
    e.EcrireEntier(320, FAngle);
    e.EcrireOctet(324, AncreStyle);
    return e.Octets();
}

void TCXLabel::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 325);
    const TEnregOctets e(Enreg);
    Caption = e.LireChaine(16, 255);
    Transparent = e.LireBooleen(272);
    AutoSize = e.LireBooleen(273);
    SetBoundsRect(e.LireRect(0));
    Color = e.LireEntier(274);
    SetAngle(e.LireEntier(320));
    AncreStyle = TEltStyle(e.LireEnum(324, kDernierEltStyle));
    Font = e.LirePolice(278);
}

// ---------------------------------------------------------------------------------------------
// Dynamic fields.
QByteArray TCChampDynamique::Copier() const
{
    TEnregOctets e(486);
    EcrireTeteLabel(e, *this, CaptionEnreg());
    e.EcrireOctet(320, Alignment);
    e.EcrireOctet(321, AncreStyle);
    e.EcrireChaine(322, 128, FCode);
    e.EcrireOctet(451, TypeChamp);
    e.EcrireChaine(452, 32, FormatPerso);
    e.EcrireOctet(485, NiveauTab);
    return e.Octets();
}

void TCChampDynamique::Coller(const QByteArray& Enreg)
{
    // Derived classes pass their whole, longer record here, so only a plain field (486 bytes) must
    // match exactly. For the others the first 486 bytes are enough, and their own Coller checks
    // the full size.
    if (Enreg.size() < 486 || (GetTailleEnreg() == 486 && Enreg.size() != 486))
        VerifierTaille(Enreg, GetTailleEnreg());
    const TEnregOctets e(Enreg);
    const QString caption = LireTeteLabel(e, *this);
    Alignment = TAlignment(e.LireEnum(320, taCenter));
    AncreStyle = TEltStyle(e.LireEnum(321, kDernierEltStyle));
    FCode = e.LireChaine(322, 128);
    TypeChamp = TTypeChamp(e.LireEnum(451, tc5Decimales));
    TypeChampOrg = TypeChamp;
    FormatPerso = e.LireChaine(452, 32);
    NiveauTab = TNiveauTab(e.LireEnum(485, ntModif));
    CaptionLue(caption);
}

QByteArray TCChampDynamique::ConvertirTeteAncienne(const QByteArray& Ancien)
{
    // Old heads have 453 bytes, without FormatPerso. Its 33 bytes (452 to 484) now stand before
    // NiveauTab, which moves from 452 to 485.
    QByteArray courant(486, '\0');
    ::Copier(courant, 0, Ancien, 0, 452);   // up to TypeChamp
    courant[485] = Ancien[452];           // NiveauTab; FormatPerso stays empty
    return courant;
}

bool TCChampDynamique::ConvertirFormat(int Version, TFichierCDE& Fichier)
{
    if (Version > 9)
        return false;
    Coller(ConvertirTeteAncienne(LireAncien(Fichier, 453)));
    return true;
}

void TCChampDynamique::ConvertirDonnees(int Version)
{
    int t = TypeChamp;
    // The two shifts must stay in this order. A 6 from version 4 becomes 7 and then 8; the other
    // way round it would stop at 7.
    if (Version < 6 && t > 5)
        ++t;
    if (Version < 7 && t > 6)
        ++t;
    if (Version < 9) {
        // Protects the ten-entry table below: an 8 from version 4 has become 10 by now and is
        // refused.
        if (t > 9)
            throw EMoteurImpression(ceMauvaisFormat, QStringLiteral("type de champ %1").arg(t));
        // Indexed by the shifted number: the 8 reached from a version-4 value of 6 gives
        // tcPersonnalise, while a 6 from version 7 was not shifted and stays 6.
        static const int nouveau[10] = {0, 1, tcMonnetaireCpt, 3, tcMonnetaireSansZeroEtCtsCpt,
                                        tcMonnetaireSansZeroCpt, 6, tcMonnetaireSansCtsCpt,
                                        tcPersonnalise, tcDate1};
        t = nouveau[t];
    }
    // Values renumbered just above are already current ones: only a version-9 value moves again.
    if (Version == 9 && t > 11)
        ++t;
    // Checked again after Coller because the version-9 shift can push the last accepted number
    // past the end of the enumeration.
    if (t > tc5Decimales)
        throw EMoteurImpression(ceMauvaisFormat, QStringLiteral("type de champ %1").arg(t));
    TypeChamp = TTypeChamp(t);
    // Coller filled TypeChampOrg with the number as stored in the file, so it has to follow the
    // conversion.
    TypeChampOrg = TypeChamp;
}

QByteArray TCRubrique::Copier() const
{
    // The base record is extended by one zero byte to make room for TailleChamp at 486, after the
    // 486 bytes of the field.
    TEnregOctets e(TCChampDynamique::Copier() + QByteArray(1, '\0'));
    e.EcrireOctet(486, TailleChamp);
    return e.Octets();
}

void TCRubrique::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 487);
    TCChampDynamique::Coller(Enreg);
    TailleChamp = uint8_t(Enreg[486]);
}

bool TCRubrique::ConvertirFormat(int Version, TFichierCDE& Fichier)
{
    if (Version > 9)
        return false;
    // The old record is the 453-byte head plus TailleChamp at 453. Both are read in one go, since
    // Coller expects the complete 487-byte record.
    const QByteArray ancien = LireAncien(Fichier, 454);
    Coller(ConvertirTeteAncienne(ancien) + ancien.mid(453, 1));
    return true;
}

QByteArray TCCalcul::Copier() const
{
    // EcrireZone would cut a longer rule without a word, so a formula of 513 characters stops the
    // save instead.
    if (FRegle.size() > 512)
        throw EMoteurImpression(ceAutreErreur, QStringLiteral("Formule mathématique trop longue [%1]").arg(Code()));
    QByteArray regle(FRegle.size(), '\0');
    for (int i = 0; i < FRegle.size(); ++i)
        regle[i] = char(FRegle[i].unicode() & 0xFF);
    TEnregOctets e(TCChampDynamique::Copier() + QByteArray(999 - 486, '\0'));
    e.EcrireOctet(486, TypeCalcul);
    e.EcrireZone(487, 512, regle);
    return e.Octets();
}

void TCCalcul::Coller(const QByteArray& Enreg)
{
    // Same tolerance as in TCChampDynamique: a TCCalculDyna record of 1064 bytes goes through
    // here, while a plain calculation must have exactly 999.
    if (Enreg.size() < 999 || (GetTailleEnreg() == 999 && Enreg.size() != 999))
        VerifierTaille(Enreg, GetTailleEnreg());
    TCChampDynamique::Coller(Enreg);
    const TEnregOctets e(Enreg);
    TypeCalcul = TTypeCalcul(e.LireEnum(486, tcDifference));
    FRegle = AnsiToString(e.LireZone(487, 512));
}

QByteArray TCCalcul::ConvertirCalculAncien(const QByteArray& Ancien)
{
    // Takes the calculation type and the 512-byte rule together, moving them from 453 to 486. The
    // length is limited so that the extra bytes of a TCCalculDyna stay out.
    return ConvertirTeteAncienne(Ancien) + Ancien.mid(453, 1 + 512);
}

bool TCCalcul::ConvertirFormat(int Version, TFichierCDE& Fichier)
{
    if (Version > 9)
        return false;
    Coller(ConvertirCalculAncien(LireAncien(Fichier, 966)));
    return true;
}

QByteArray TCCalculDyna::Copier() const
{
    TEnregOctets e(TCCalcul::Copier() + QByteArray(65, '\0'));
    e.EcrireChaine(999, 64, ChampDeFusion);
    return e.Octets();
}

void TCCalculDyna::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 1064);
    TCCalcul::Coller(Enreg);
    ChampDeFusion = TEnregOctets(Enreg).LireChaine(999, 64);
}

bool TCCalculDyna::ConvertirFormat(int Version, TFichierCDE& Fichier)
{
    if (Version > 9)
        return false;
    const QByteArray ancien = LireAncien(Fichier, 1031);
    // The old sizes add up as 966 + 65 = 1031 and the new ones as 999 + 65 = 1064; ChampDeFusion
    // is carried over unchanged, length byte included.
    Coller(ConvertirCalculAncien(ancien) + ancien.mid(966, 65));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes, bands and comment zones.
namespace {
// These 31 bytes also open the TCCommentaire record, so changing them shifts both formats.
void EcrireShape(TEnregOctets& e, const TCShape& S)
{
    e.EcrireRect(0, S.BoundsRect());
    e.EcrireOctet(16, S.StylePinceau);
    e.EcrireEntier(17, S.Contour());
    e.EcrireEntier(21, S.Color);
    e.EcrireOctet(25, S.Shape());
    e.EcrireEntier(26, S.CouleurContour);
    e.EcrireOctet(30, S.AncreStyle);
}

void LireShape(const TEnregOctets& e, TCShape& S)
{
    S.StylePinceau = TStylePinceau(e.LireEnum(16, bsDiagCross));
    S.SetContour(e.LireEntier(17));
    S.Color = e.LireEntier(21);
    S.SetShape(TCShapeType(e.LireEnum(25, cstPoints)));
    S.CouleurContour = e.LireEntier(26);
    S.AncreStyle = TEltStyle(e.LireEnum(30, kDernierEltStyle));
    S.SetBoundsRect(e.LireRect(0));
}
}

QByteArray TCShape::Copier() const
{
    TEnregOctets e(31);
    EcrireShape(e, *this);
    return e.Octets();
}

void TCShape::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 31);
    LireShape(TEnregOctets(Enreg), *this);
}

QByteArray TCCommentaire::Copier() const
{
    TEnregOctets e(586);
    EcrireShape(e, *this);
    e.EcrirePolice(31, Font);
    e.EcrireChaine(73, 255, Chemin);
    e.EcrireChaine(329, 255, Fichier);
    e.EcrireOctet(585, Alignement);
    return e.Octets();
}

void TCCommentaire::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 586);
    const TEnregOctets e(Enreg);
    LireShape(e, *this);
    Font = e.LirePolice(31);
    Chemin = e.LireChaine(73, 255);
    Fichier = e.LireChaine(329, 255);
    Alignement = TAlignment(e.LireEnum(585, taCenter));
}

bool TCCommentaire::ConvertirFormat(int Version, TFichierCDE& F)
{
    if (Version > 5)
        return false;
    const QByteArray ancien = LireAncien(F, 592);
    // The old record has six more bytes, which are skipped: 31, 74, 75 and 589 to 591. The font
    // moves from 32 to 31, the two texts from 76 and 332 to 73 and 329, the alignment from 588 to
    // 585.
    QByteArray courant(586, '\0');
    ::Copier(courant, 0, ancien, 0, 31);
    ::Copier(courant, 31, ancien, 32, 42);
    ::Copier(courant, 73, ancien, 76, 256);
    ::Copier(courant, 329, ancien, 332, 256);
    courant[585] = ancien[588];
    Coller(courant);
    return true;
}

QByteArray TCBande::Copier() const
{
    TEnregOctets e(90);
    e.EcrireRect(0, BoundsRect());
    e.EcrireEntier(16, Color);
    e.EcrireOctet(20, FTypeBande);
    e.EcrireEntier(21, CodeEnreg);
    e.EcrireChaine(25, 64, Nom);
    return e.Octets();
}

void TCBande::Coller(const QByteArray& Enreg)
{
    // A TCRupture passes its 221 bytes through here, so the exact size is demanded of a plain band
    // only.
    if (Enreg.size() < 90 || (GetTailleEnreg() == 90 && Enreg.size() != 90))
        VerifierTaille(Enreg, GetTailleEnreg());
    const TEnregOctets e(Enreg);
    SetTypeBande(TTypeBande(e.LireEnum(20, tbEnfant)));
    Color = e.LireEntier(16);
    CodeEnreg = e.LireEntier(21);
    Nom = e.LireChaine(25, 64);
    SetBoundsRect(e.LireRect(0));   // after the type, which sets a height of its own
}

bool TCBande::ConvertirFormat(int Version, TFichierCDE& Fichier)
{
    if (Version > 12)
        return false;
    // Up to version 12 a band ended after CodeEnreg. The 65 zero bytes form a str[64] of length 0,
    // which gives an empty Nom.
    Coller(LireAncien(Fichier, 25) + QByteArray(65, '\0'));
    return true;
}

QByteArray TCRupture::Copier() const
{
    TEnregOctets e(TCBande::Copier() + QByteArray(221 - 90, '\0'));
    e.EcrireOctet(90, NouvellePage);
    e.EcrireOctet(91, Lecture);
    e.EcrireChaine(92, 128, Champ);
    return e.Octets();
}

void TCRupture::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 221);
    TCBande::Coller(Enreg);
    const TEnregOctets e(Enreg);
    NouvellePage = e.LireBooleen(90);
    Lecture = e.LireBooleen(91);
    Champ = e.LireChaine(92, 128);
}

bool TCRupture::ConvertirFormat(int Version, TFichierCDE& Fichier)
{
    if (Version > 12)
        return false;
    const QByteArray ancien = LireAncien(Fichier, 156);
    // The missing name goes in the middle, between the 25 band bytes and the 131 bytes of the
    // break, because Coller looks for the latter from 90 on: 25 + 65 + 131 = 221.
    Coller(ancien.left(25) + QByteArray(65, '\0') + ancien.mid(25));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pictures, documents, charts and buttons.
QByteArray TCImage::Copier() const
{
    TEnregOctets e(274);
    e.EcrireRect(0, BoundsRect());
    e.EcrireChaine(16, 255, NomFichier);
    e.EcrireOctet(272, AncreStyle);
    e.EcrireOctet(273, Transparence);
    return e.Octets();
}

void TCImage::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 274);
    const TEnregOctets e(Enreg);
    const QString nom = e.LireChaine(16, 255);
    SetBoundsRect(e.LireRect(0));
    AncreStyle = TEltStyle(e.LireEnum(272, kDernierEltStyle));
    Transparence = e.LireBooleen(273);
    // The name is kept in a local until the bounds, anchor and transparency are set, and the
    // picture is loaded last.
    ChargerFichier(nom, false);
}

bool TCImage::ConvertirFormat(int Version, TFichierCDE& Fichier)
{
    if (Version > 7)
        return false;
    QByteArray courant = LireAncien(Fichier, 273);
    // The old byte at 272 is discarded and a 273rd offset added, so pictures up to version 7 come
    // in without an anchor style and with Transparence on.
    courant[272] = char(esAucun);
    courant.append(char(1));
    Coller(courant);
    return true;
}

QByteArray TCOle::Copier() const
{
    TEnregOctets e(275);
    e.EcrireRect(0, BoundsRect());
    e.EcrireChaine(16, 255, FNomFichier);
    e.EcrireOctet(272, AncreStyle);
    // Byte 273 belongs to no member: it is written as zero and skipped on reading, which keeps
    // AutoSizeOle at 274.
    e.EcrireOctet(274, AutoSizeOle);
    return e.Octets();
}

void TCOle::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 275);
    const TEnregOctets e(Enreg);
    const QString nom = e.LireChaine(16, 255);
    SetBoundsRect(e.LireRect(0));
    AncreStyle = TEltStyle(e.LireEnum(272, kDernierEltStyle));
    AutoSizeOle = e.LireBooleen(274);
    ChargerOle(nom);
}

QByteArray TCChart::Copier() const
{
    TEnregOctets e(4382);
    e.EcrireRect(0, BoundsRect());
    e.EcrireEntier(16, Pourcentage3D);
    e.EcrireEntier(20, CouleurVolet);
    e.EcrireEntier(24, CouleurFond);
    e.EcrireChaine(28, 255, Titre);
    e.EcrireOctet(284, AncreStyle);
    e.EcrireOctet(285, Legende);
    // The buffer occupies the last 4096 bytes, 286 to 4381, as a zone without length, so its text
    // ends at the first zero byte when read back.
    e.EcrireZone(286, 4096, StringToAnsi(FBuffer));
    return e.Octets();
}

void TCChart::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 4382);
    const TEnregOctets e(Enreg);
    SetBoundsRect(e.LireRect(0));
    Pourcentage3D = e.LireEntier(16);
    CouleurVolet = e.LireEntier(20);
    CouleurFond = e.LireEntier(24);
    Titre = e.LireChaine(28, 255);
    AncreStyle = TEltStyle(e.LireEnum(284, kDernierEltStyle));
    Legende = e.LireBooleen(285);
    SetBuffer(AnsiToString(e.LireZone(286, 4096)));
}

QByteArray TCBouton::Copier() const
{
    TEnregOctets e(338);
    e.EcrireRect(0, BoundsRect());
    // Libelle is a str[64] filling 16 to 80 and Instructions a str[255] filling 81 to 336, which
    // leaves the anchor style the last byte, 337.
    e.EcrireChaine(16, 64, Libelle);
    e.EcrireChaine(81, 255, Instructions);
    e.EcrireOctet(337, AncreStyle);
    return e.Octets();
}

void TCBouton::Coller(const QByteArray& Enreg)
{
    VerifierTaille(Enreg, 338);
    const TEnregOctets e(Enreg);
    SetBoundsRect(e.LireRect(0));
    Libelle = e.LireChaine(16, 64);
    Instructions = e.LireChaine(81, 255);
    AncreStyle = TEltStyle(e.LireEnum(337, kDernierEltStyle));
}
