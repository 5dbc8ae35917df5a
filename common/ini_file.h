#pragma once
// A small INI file reader and writer for the local settings (DRAVOVEXA.ini).
//
// Section and key names are compared without regard to case ("Botao" and "botao" are
// the same key). Saving keeps everything that was in the file (other sections and
// keys, their order, comment lines starting with ';' or '#', blank lines, the line
// ending) and changes only the values that were set. Values are plain text after the
// first '=', trimmed; booleans are written "1"/"0". The file is read as UTF-8 (bytes
// that are not valid UTF-8 are taken as Latin-1) and written as UTF-8.

#include <QString>

#include <optional>
#include <vector>

namespace dravo {

class IniFile {
public:
    // A missing file gives an empty IniFile with existe() false; saving creates it.
    static IniFile carregar(const QString& caminho);

    const QString& caminho() const { return caminho_; }
    // Whether the file was there when loaded (or has been saved since).
    bool existe() const { return existe_; }
    // Non-empty when the file exists but could not be read; saving is then refused so
    // that its contents are not lost.
    const QString& erroLeitura() const { return erroLeitura_; }

    // The value of the first key of that name in the first section of that name that
    // has it. Keys before any section header belong to section "".
    std::optional<QString> valor(const QString& secao, const QString& chave) const;
    // "1", "true", "sim", "yes", any other non-zero integer: true; "0", "false",
    // "nao", "no": false; missing or anything else: padrao.
    bool lerBool(const QString& secao, const QString& chave, bool padrao) const;

    // Replaces the value of an existing key (keeping the key's spelling) or adds the
    // key at the end of its section, adding the section at the end when needed.
    void definir(const QString& secao, const QString& chave, const QString& valor);
    void definirBool(const QString& secao, const QString& chave, bool valor);

    // Writes atomically. Refuses names or values that would break the file's lines
    // (line breaks, '=' or a leading '[', ';', '#' in a key, ']' in a section).
    bool gravar(QString* erro) const;

private:
    struct Linha {
        enum class Tipo { Outra, Secao, Chave };
        Tipo tipo = Tipo::Outra;
        QString texto;  // the line as it is written back
        QString nome;   // section or key name
        QString valor;  // key value
    };

    // Index of the line holding the key, or -1.
    qsizetype localizar(const QString& secao, const QString& chave) const;

    QString caminho_;
    mutable bool existe_ = false;
    QString erroLeitura_;
    bool bom_ = false;
    QString fimDeLinha_ = QStringLiteral("\n");
    std::vector<Linha> linhas_;
};

}  // namespace dravo
