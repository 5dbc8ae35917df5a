#pragma once
// VIZIR.XML: the configuration record shared by the service and the viewer.
//
// The file is a client-dataset data packet in XML form: field metadata for 80 string
// fields CAMPO_01..CAMPO_80 (255 characters each, CAMPO_07 only 20), then the rows.
// Only the first ROW is used; a field whose attribute is missing is empty. Every value
// is stored scrambled with Decrypt1 (see cipher.h): bruto() is the stored text,
// valor() the clear text.
//
// Reading accepts UTF-8 files and files written in a single-byte code page (what the
// older tools produce: no encoding declaration, bytes that are not valid UTF-8). Those
// bytes are taken one for one as character codes 0..255, which is what the cipher
// works on. Writing always produces UTF-8, atomically.

#include <QString>

#include <array>

namespace dravo {

enum class VizirErro { Nenhum, NaoEncontrado, Ilegivel };

class VizirRecord {
public:
    static constexpr int kTotalCampos = 80;
    static constexpr int kLarguraPadrao = 255;
    static constexpr int kLarguraCampo07 = 20;

    // A record with all 80 fields empty.
    VizirRecord() = default;

    // Reads the first record of the file. On failure returns an empty record, sets
    // *erro (NaoEncontrado: no such file; Ilegivel: anything else) and puts a text
    // for the log in *detalhe; on success *erro is Nenhum and *detalhe is cleared.
    static VizirRecord carregar(const QString& caminho, VizirErro* erro,
                                QString* detalhe = nullptr);

    // Writes the whole record (UTF-8, all 80 fields in the metadata). Refuses, and
    // leaves the file untouched, when a field cannot be stored (see problemaBruto).
    // A file created here is readable by its owner and group only.
    bool gravar(const QString& caminho, QString* erro) const;

    // Stored (scrambled) text of field campo (1..80); empty for any other number.
    QString bruto(int campo) const;
    void definirBruto(int campo, const QString& bruto);

    // Clear text, through Decrypt1 with the keys in force.
    QString valor(int campo) const;
    void definirValor(int campo, const QString& claro);

    static bool campoValido(int campo);
    // 255, 20 for CAMPO_07; 0 for a number outside 1..80.
    static int largura(int campo);
    // "CAMPO_07"; empty for a number outside 1..80.
    static QString nomeCampo(int campo);
    // Field number from "CAMPO_07", "campo_7" or "7"; 0 when it names no field.
    static int numeroCampo(const QString& nome);
    // Fields that hold database passwords (never shown nor logged in the clear).
    static bool campoSenha(int campo);

    // Why a stored text cannot be written to field campo (too long, or a character
    // that XML cannot hold); empty when it can. Never quotes the value.
    static QString problemaBruto(int campo, const QString& bruto);
    // The same for a clear value, scrambled with the keys in force; also refuses
    // characters the cipher would not give back (codes above 255).
    static QString problemaValor(int campo, const QString& claro);

    // VIZIR.XML in the folder of the executable (needs a QCoreApplication).
    static QString caminhoPadrao();

    bool operator==(const VizirRecord&) const = default;

private:
    std::array<QString, kTotalCampos> campos_;
};

}  // namespace dravo
