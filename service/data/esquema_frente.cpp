/*
 * Brings the point-of-sale movement tables to the shape the service reads: each table of one list
 * gets the lvretaguarda read marker, and each table and column of the other becomes double(9,2).
 * Both lists are function-local statics, built on first use and returned by reference, and both
 * routines walk them in their order. Every change is preceded by a DESCRIBE of that column, so a
 * second run finds nothing left to change.
 */
#include "esquema_frente.h"

#include "erros.h"

#include <QSqlRecord>

namespace dravo {

const QStringList& tabelasMarcadorLeitura()
{
    static const QStringList tabelas{
        QStringLiteral("cupom"),          QStringLiteral("fpagtoCupom"),    QStringLiteral("resumoecf"),
        QStringLiteral("ecf"),            QStringLiteral("aberturas"),      QStringLiteral("fechamentos"),
        QStringLiteral("itemRetirada"),   QStringLiteral("receb_diversos"), QStringLiteral("cupom_suprimentos"),
        QStringLiteral("contravale"),     QStringLiteral("nfce")};
    return tabelas;
}

const QList<std::pair<QString, QString>>& colunasValorDouble()
{
    static const QList<std::pair<QString, QString>> colunas{
        {QStringLiteral("fpagtoCupom"), QStringLiteral("Valor")},
        {QStringLiteral("cupom"), QStringLiteral("troco")},
        {QStringLiteral("contravale"), QStringLiteral("valor")},
        {QStringLiteral("titulos"), QStringLiteral("valor")},
        {QStringLiteral("titulos"), QStringLiteral("juros")},
        {QStringLiteral("titulos"), QStringLiteral("valorrecebido")}};
    return colunas;
}

bool CriaCampos(Conexao& vexa)
{
    try {
        Transacao tr(vexa);
        for (const QString& tabela : tabelasMarcadorLeitura()) {
            // Names come from the fixed list above, never from outside.
            QSqlQuery q = vexa.executar(QStringLiteral("DESCRIBE %1 lvretaguarda").arg(tabela));
            if (!q.next())
                vexa.executar(QStringLiteral("ALTER TABLE `%1` ADD `lvretaguarda` TINYINT( 1 ) DEFAULT '0' NOT NULL AFTER `nroloja`")
                                  .arg(tabela));
        }
        tr.confirmar();
        return true;
    } catch (const ErroDravo&) {
        return false;
    }
}

void AlteraCampo(Conexao& vexa)
{
    for (const auto& [tabela, coluna] : colunasValorDouble()) {
        Transacao tr(vexa);
        QSqlQuery q = vexa.executar(QStringLiteral("DESCRIBE %1 %2").arg(tabela, coluna));
        QString tipo;
        // An absent column leaves tipo empty, which does not contain "double", so the ALTER is
        // tried and its error reaches the caller.
        if (q.next())
            tipo = q.value(QStringLiteral("Type")).toString();
        if (!tipo.contains(QLatin1String("double"), Qt::CaseInsensitive))
            vexa.executar(QStringLiteral("ALTER TABLE %1 CHANGE %2 %2 double(9,2)").arg(tabela, coluna));
        tr.confirmar();
    }
}

}  // namespace dravo
