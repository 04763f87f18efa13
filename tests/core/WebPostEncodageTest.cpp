// UTF8 (conversion of UTF-8 bytes, repair of UTF-8 read as ANSI) and the hook through which the
// forms library provides the connection-problem dialog.
#include "core/U_WebPostService_Encodage.h"
#include "core/U_WebPostService_ErreurServeur.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// The text as its UTF-8 bytes read one by one as ANSI characters.
QString LuEnAnsi(const QString& texte)
{
    // The letter é is the two bytes C3 A9, so it comes back as the two characters Ã and ©.
    return AnsiToString(texte.toUtf8());
}

TEST(UTF8Decoder, ReparationDeLaTable)
{
    struct Cas {
        const char* nom;
        QString entree;
        QString attendu;
    };
    // Pairs have to be repaired before lone characters: if Ã alone were replaced first, Ã© would
    // become à© and the é would be lost. Text that is already correct must come through unchanged.
    const std::vector<Cas> cas = {
        {"été", LuEnAnsi("été"), "été"},
        {"minuscules accentuées", LuEnAnsi("âéèêëîïôöùûüç"), "âéèêëîïôöùûüç"},
        {"majuscules accentuées", LuEnAnsi("ÉÈÊËÎÔÖÙÛÜÇÀ"), "ÉÈÊËÎÔÖÙÛÜÇÀ"},
        {"degré", LuEnAnsi("N° 3"), "N° 3"},
        {"Œ", LuEnAnsi("Œuvre"), "Œuvre"},
        // Lone lead characters, after the pairs that start with them.
        {"Ã seul devient à", QString::fromUtf16(u"\u00C3 la"), "à la"},
        {"Å seul devient œ", QString::fromUtf16(u"c\u00C5ur"), "cœur"},
        {"€ lu en deux caractères", QString::fromUtf16(u"10 \u00E2\u00AC"), "10 €"},
        {"Â de la table", QString::fromUtf16(u"\u00C3,"), "Â"},
        {"texte correct inchangé", "Déjà l'été à Noël, 12 € et N° 4", "Déjà l'été à Noël, 12 € et N° 4"},
        {"vide", "", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(UTF8::Decoder(c.entree), c.attendu) << c.nom;
}

TEST(UTF8ToUnicode, TailleEtTerminaison)
{
    const QByteArray source = QString("été").toUtf8();   // 5 bytes, 3 characters
    // A null source gives 0, even when a length is passed with it.
    EXPECT_EQ(UTF8::ToUnicode(nullptr, 10, nullptr, 5), 0);
    // With a null buffer nothing is written and the result is the number of characters needed,
    // without the NUL.
    EXPECT_EQ(UTF8::ToUnicode(nullptr, 0, source.constData(), int(source.size())), 3);

    struct Cas {
        int max;
        int resultat;
        std::u16string contenu;   // up to the NUL
    };
    // A size of 4 holds the three characters and the NUL. With 3 the NUL takes the last place and
    // the final é is cut, yet the result is still 3, so the result alone does not reveal the cut.
    // With 2 the result is 0 and the text is empty.
    for (const Cas& c : std::vector<Cas>{{10, 3, u"été"}, {4, 3, u"été"}, {3, 3, u"ét"}, {2, 0, u""}}) {
        SCOPED_TRACE(c.max);
        char16_t tampon[10];
        // Filled with # so that only a NUL written by the function can end the text read back.
        std::fill(std::begin(tampon), std::end(tampon), u'#');
        EXPECT_EQ(UTF8::ToUnicode(tampon, c.max, source.constData(), int(source.size())), c.resultat);
        EXPECT_EQ(std::u16string(tampon), c.contenu);
    }
    // Counting only: the buffer is left alone.
    char16_t tampon[4] = {u'x', u'y', u'z', 0};
    EXPECT_EQ(UTF8::ToUnicode(tampon, 0, source.constData(), int(source.size())), 3);
    EXPECT_EQ(std::u16string(tampon), u"xyz");
}

TEST(UTF8ConvertirEnChaine, OctetsUtf8)
{
    // The length is given explicitly because the data contains a NUL: five bytes of text, the NUL,
    // then five more bytes.
    const QByteArray octets("\xC3\xA9t\xC3\xA9\0reste", 11);
    EXPECT_EQ(UTF8::ConvertirEnChaine(octets.constData(), 5), "été");
    // The length counts bytes, not characters: three bytes are é and t.
    EXPECT_EQ(UTF8::ConvertirEnChaine(octets.constData(), 3), "ét");
    EXPECT_EQ(UTF8::ConvertirEnChaine(octets.constData(), 11), "été");   // up to the NUL
    EXPECT_EQ(UTF8::ConvertirEnChaine(nullptr, 4), "");
    const QByteArray long_(40000, 'a');   // longer than any fixed buffer
    EXPECT_EQ(UTF8::ConvertirEnChaine(long_.constData(), int(long_.size())).size(), 40000);
}

// Needs no window: ShowModal returns 2 at once. That 2 and the limit of 5 are what the test reads
// back to recognise this object.
class FormErreurServeurFactice : public IFormErreurServeur {
public:
    int ShowModal() override { return 2; }
    void Reinitialiser() override { FNbEssai = 1; }
    int NbEssai() const override { return FNbEssai; }
    int MaxEssais() const override { return FMax; }
    void SetMaxEssais(int valeur) override { FMax = valeur; }

private:
    int FNbEssai = 1;
    int FMax = 5;
};

TEST(FormErreurServeurCrochet, SansEnregistrementNiHorsDuFilPrincipal)
{
    // The registration is shared by the whole process, so the test starts by clearing it.
    EnregistrerFormErreurServeur(nullptr);
    EXPECT_EQ(CreerFormErreurServeur(), nullptr);

    int creations = 0;
    EnregistrerFormErreurServeur([&creations] {
        ++creations;
        return std::make_unique<FormErreurServeurFactice>();
    });
    auto dialogue = CreerFormErreurServeur();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->MaxEssais(), 5);
    EXPECT_EQ(dialogue->ShowModal(), 2);

    bool nulHorsFilPrincipal = false;
    // The join comes before the flag is read, so the two threads never touch it at the same time.
    std::thread([&] { nulHorsFilPrincipal = CreerFormErreurServeur() == nullptr; }).join();
    EXPECT_TRUE(nulHorsFilPrincipal);
    // Still 1: off the main thread the factory is not even called.
    EXPECT_EQ(creations, 1);

    // The registered lambda refers to the local counter, so it must be removed before this
    // function returns.
    EnregistrerFormErreurServeur(nullptr);
    EXPECT_EQ(CreerFormErreurServeur(), nullptr);
}

}   // namespace
