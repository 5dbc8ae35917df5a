-- Demonstration data of the point of sale: one store, two terminals ('001', '002'),
-- the last three days up to today (dates relative to CURDATE(), so the movement is
-- always recent), everything not yet carried to the back office (lvretaguarda 0).
--
-- The file has two sections, one per database; the loader runs the section
-- "-- [controle]" in the control database and "-- [movimento]" in the movement
-- database.
--
-- Per terminal and day: an opening (receipt 000001, float 100.00); sale 000002 (two
-- items, 20.48, paid 25.00 in cash, 4.52 change); sale 000003 (two items, one of them
-- weighed, 37.89 by credit card); an NFC-e of each sale (series = terminal); on past
-- days a closing (000009) and the fiscal-printer reduction. Yesterday terminal 001
-- had a cash withdrawal of 50.00 (000004) and terminal 002 cancelled sale 000003 with
-- the cancellation receipt 000004.
--
-- The back-office side of the same store is demo/backoffice_demo.sql: same CNPJ,
-- payment keys 01, 02, 03 and 07, tax codes 01 to 06, terminals 1 and 2.

-- [controle]

INSERT INTO pf_loja (nroloja, cgc, razao, nome_fantasia, versao)
VALUES (1, '11222333000181', 'MERCADO DEMONSTRACAO LTDA', 'MERCADO DEMO', 5100);

-- Tax codes: three ICMS rates, substitution, exempt, not taxed.
INSERT INTO tributacoes (codigo, percentual, sittrib, Identificacao) VALUES
  ('1', 18.00, '000', 'T'),
  ('2', 12.00, '000', 'T'),
  ('3',  7.00, '000', 'T'),
  ('F',  0.00, '060', 'F'),
  ('I',  0.00, '040', 'I'),
  ('N',  0.00, '041', 'N');

-- Each point-of-sale tax code bound to the back-office code of the same situation and
-- rate (TAB_TRIBUTACAO.COD_TRIBUTACAO_PDV).
INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) VALUES
  (1, '1', '01', 16),
  (1, '2', '02', 16),
  (1, '3', '03', 16),
  (1, 'F', '04', 16),
  (1, 'I', '05', 16),
  (1, 'N', '06', 16);

-- A rate the point of sale has and the back office does not know yet (25 %): its binding
-- shows on the "Tributações Divergentes" tab as missing, which does not stop the reading.
INSERT INTO tributacoes (codigo, percentual, sittrib, Identificacao) VALUES ('4', 25.00, '000', 'T');
INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) VALUES (1, '4', '09', 16);

-- Payment methods: cash (1), credit card (2), debit card (3), voucher given as change
-- (4, back-office key 07).
INSERT INTO meiospagto (codigo, referencia, contravale) VALUES
  (1, 1, 0),
  (2, 2, 0),
  (3, 3, 0),
  (4, 7, 1);

-- [movimento]

-- Openings: receipt 000001 at 07:30 with a float of 100.00.
INSERT INTO aberturas (nroloja, Pdv, DataProc, NumAbertura, Operador, DinInicial, HoraMinSeg, nrocupom)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, 1, t.operador, 100.00, '07:30:00', '000001'
  FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv, '10' AS operador UNION ALL SELECT '002', '20') t;

-- Sales 000002 (cash) and 000003 (credit card; the consumer gave a CPF).
INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, codigocliente, lv, total, troco, tipooperacao, cupcancel,
                   FlagFimCupom, FlagEstorno, CgcCliente, codVendedor, operador, HoraMinSeg, horafim, horaminsegtotal)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, v.nrocupom, 0, 0, v.total, v.troco, 1, 0,
       1, 0, v.cpf, 0, t.operador, v.inicio, v.fim, v.duracao
  FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv, '10' AS operador UNION ALL SELECT '002', '20') t
 CROSS JOIN (SELECT '000002' AS nrocupom, 20.48 AS total, 4.52 AS troco, CAST(NULL AS CHAR(18)) AS cpf,
                    '08:15:00' AS inicio, '08:16:10' AS fim, '00:01:10' AS duracao
             UNION ALL
             SELECT '000003', 37.89, 0.00, '52998224725', '09:40:00', '09:41:30', '00:01:30') v;

-- Yesterday, terminal 002: receipt 000004 cancels sale 000003.
INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, codigocliente, lv, total, troco, tipooperacao, cupcancel,
                   FlagFimCupom, FlagEstorno, CgcCliente, codVendedor, operador, HoraMinSeg, horafim, horaminsegtotal)
VALUES (1, '002', CURDATE() - INTERVAL 1 DAY, '000004', 0, 0, 37.89, 0.00, 12, 3,
        1, 0, NULL, 0, '20', '10:05:00', '10:05:30', '00:00:30');

-- Items: 000002 has two packed products (18% and 7%); 000003 one packed product (12%)
-- and one weighed product (in-store bar code starting with 2, exempt).
INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, codinterno, barras, quantidade, valor,
                   valororiginal, valorunitario, valordesc, acrescimo, tributaca, vendedor, horaminseg,
                   JuroCartao, JuroCheque, Estornado)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, i.nrocupom, i.item, i.codigo, i.codinterno, i.codigo, i.quantidade,
       i.valor, i.valor, i.unitario, 0, 0, i.trib, 0, i.hora, 0, 0, 0
  FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv UNION ALL SELECT '002') t
 CROSS JOIN (SELECT '000002' AS nrocupom, 1 AS item, '7890000001014' AS codigo, 101 AS codinterno,
                    2.000 AS quantidade, 11.98 AS valor, 5.99 AS unitario, '1' AS trib, '08:15:20' AS hora
             UNION ALL SELECT '000002', 2, '7890000002011', 102, 1.000,  8.50,  8.50, '3', '08:15:40'
             UNION ALL SELECT '000003', 1, '7890000003018', 103, 1.000, 32.90, 32.90, '2', '09:40:20'
             UNION ALL SELECT '000003', 2, '2000105004990', 105, 0.998,  4.99,  5.00, 'I', '09:40:50') i;

-- Payment lines: 000002 in cash with 4.52 change (in cents on the line), 000003 by
-- credit card; the cancellation receipt repeats the cancelled sale's payment.
INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, p.nrocupom, 1, p.codfpagto, p.valor, p.troco
  FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv UNION ALL SELECT '002') t
 CROSS JOIN (SELECT '000002' AS nrocupom, 1 AS codfpagto, 25.00 AS valor, 452 AS troco
             UNION ALL SELECT '000003', 2, 37.89, 0) p;

INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco)
VALUES (1, '002', CURDATE() - INTERVAL 1 DAY, '000004', 1, 2, 37.89, 0);

-- Card transactions of the credit card payments.
INSERT INTO regtef (nroloja, pdv, DataProc, nrocupom, seqfpagtos, codbandeira, codrede, rede, codestabelecimento,
                    nrocartao, nsuhost, nsutrans, nsutransorig, parcelas, supervisor)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, '000003', 1, '1', 5, 'REDE DEMO', '000123456',
       '411111XXXXXX1111', CONCAT('7', t.pdv, d.n, '01'), CONCAT('8', t.pdv, d.n, '01'), NULL, 1, NULL
  FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv UNION ALL SELECT '002') t;

-- NFC-e of each sale: series = terminal, number 1000 + 10 per day + receipt; 44-digit
-- access key (state 35, year and month, CNPJ, model 65, series, number, emission
-- type, code, check digit). Yesterday's 000003 of terminal 002 is authorised; the
-- cancellation receipt 000004, read after it, cancels it in the back office (its stock
-- comes back, its items and receivables go, the cancellation is registered).
INSERT INTO nfce (nroloja, PDV, DataProc, NroCupom, numero_nfe, chave_nfe, protocolo_nfe, vPIS, vCOFINS, Status,
                  dthr_emit_nfe, LV)
SELECT 1, x.pdv, x.dia, x.nrocupom, x.numero,
       CONCAT('35', DATE_FORMAT(x.dia, '%y%m'), '11222333000181', '65', x.pdv, LPAD(x.numero, 9, '0'), '1',
              LPAD(MOD(x.numero * 7919, 100000000), 8, '0'), MOD(x.numero, 10)),
       CONCAT('1352', LPAD(x.numero, 11, '0')), x.pis, x.cofins,
       1,
       TIMESTAMP(x.dia, x.hora), 0
  FROM (SELECT t.pdv, CURDATE() - INTERVAL d.n DAY AS dia, s.nrocupom,
               1000 + (2 - d.n) * 10 + CAST(s.nrocupom AS UNSIGNED) AS numero, s.pis, s.cofins, s.hora
          FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) d
         CROSS JOIN (SELECT '001' AS pdv UNION ALL SELECT '002') t
         CROSS JOIN (SELECT '000002' AS nrocupom, '0.13' AS pis, '0.62' AS cofins, '08:16:10' AS hora
                     UNION ALL SELECT '000003', '0.25', '1.14', '09:41:30') s) x;

-- Yesterday, terminal 001: withdrawal of 50.00 in cash (receipt 000004).
INSERT INTO retiradas (nroloja, Pdv, dataproc, NroRetirada, Operador, HoraMinSeg, nrocupom)
VALUES (1, '001', CURDATE() - INTERVAL 1 DAY, 1, '10', '15:00:00', '000004');
INSERT INTO itemRetirada (nroloja, Pdv, DataProc, NroRetirada, CodFpagto, Valor)
VALUES (1, '001', CURDATE() - INTERVAL 1 DAY, 1, 1, 50.00);

-- Closings of the past days: receipt 000009 at 21:00.
INSERT INTO fechamentos (nroloja, Pdv, DataProc, NumAbertura, Operador, HoraMinSeg, nrocupom)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, 1, t.operador, '21:00:00', '000009'
  FROM (SELECT 1 AS n UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv, '10' AS operador UNION ALL SELECT '002', '20') t;

-- Fiscal-printer reductions of the past days (cents): the day's sales are 58.37 per
-- terminal; yesterday terminal 002 cancelled 37.89.
INSERT INTO ecf (nroloja, Pdv, dataproc, Reducoes, Oper_Inicial, Oper_final, GtInicial, GtFinal, CancelFinal,
                 DescFinal, SubsTrib, Isentas, reinicios, HoraMinSeg)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, 100 + (2 - d.n), 1, 9,
       1000000 + (2 - d.n) * 5837, 1000000 + (3 - d.n) * 5837,
       CASE WHEN d.n = 1 AND t.pdv = '002' THEN 3789 ELSE 0 END,
       0, 0, CASE WHEN d.n = 1 AND t.pdv = '002' THEN 0 ELSE 499 END, 1, '21:05:00'
  FROM (SELECT 1 AS n UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv UNION ALL SELECT '002') t;

INSERT INTO resumoecf (nroloja, pdv, dataproc)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY
  FROM (SELECT 1 AS n UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv UNION ALL SELECT '002') t;

-- Day totals per tax code of the printers (net of the cancelled sale).
INSERT INTO tribecf (nroloja, pdv, dataproc, codtrib, valor)
SELECT 1, t.pdv, CURDATE() - INTERVAL d.n DAY, c.codtrib,
       CASE WHEN d.n = 1 AND t.pdv = '002' AND c.codtrib IN ('2', 'I') THEN 0 ELSE c.valor END
  FROM (SELECT 1 AS n UNION ALL SELECT 2) d
 CROSS JOIN (SELECT '001' AS pdv UNION ALL SELECT '002') t
 CROSS JOIN (SELECT '1' AS codtrib, 11.98 AS valor UNION ALL SELECT '2', 32.90
             UNION ALL SELECT '3', 8.50 UNION ALL SELECT 'I', 4.99) c;
