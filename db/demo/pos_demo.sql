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
-- Today the store takes every other kind of payment. Terminal 001: a cheque read by
-- the CMC-7 reader (000004), a cheque dated for a later deposit (000005), a credit card
-- in 3 instalments that the administrator pays at once (000006), a card in 3
-- instalments that the administrator pays one by one (000007), a debit card sale
-- (000008) whose payment the customer exchanges for cash, with change, by the payment
-- exchange receipt 000010. Terminal 002: debit card and cash with change on one receipt
-- (000004), an agreement sale (000005) and a store credit sale (000006).
--
-- Also today: a cheque of a customer the back office does not know (terminal 1,
-- 000011), the pick-up of an e-commerce order with its change given as a voucher
-- (terminal 2, 000004) and a customer paying an open title at terminal 2.
--
-- The back-office side of the same store is demo/backoffice_demo.sql: same CNPJ,
-- payment keys 01 to 08, the customers of the cheques, the agreement and the store
-- credit, tax codes 01 to 06, terminals 1 and 2.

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
-- (4, back-office key 07), cheque (5, key 04), agreement (6, key 05), store credit (7,
-- key 06), card in the store's instalments (8, key 08).
INSERT INTO meiospagto (codigo, referencia, contravale) VALUES
  (1, 1, 0),
  (2, 2, 0),
  (3, 3, 0),
  (4, 7, 1),
  (5, 4, 0),
  (6, 5, 0),
  (7, 6, 0),
  (8, 8, 0);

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

-- Today's other payments (see the top of the file). Products besides the four above:
-- coffee 18.90 (18%), rice 24.90 (7%), soft drink 7.49 (substitution).
INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, codigocliente, lv, total, troco, tipooperacao, cupcancel,
                   FlagFimCupom, FlagEstorno, CgcCliente, codVendedor, operador, HoraMinSeg, horafim, horaminsegtotal)
SELECT 1, v.pdv, CURDATE(), v.nrocupom, v.cliente, 0, v.total, v.troco, v.tipo, 0,
       1, 0, v.cpf, 0, v.operador, v.inicio, v.fim, '00:01:00'
  FROM (SELECT '001' AS pdv, '000004' AS nrocupom, 0 AS cliente, 62.70 AS total, 0.00 AS troco, 1 AS tipo,
               '52998224725' AS cpf, '10' AS operador, '10:10:00' AS inicio, '10:11:00' AS fim
        UNION ALL SELECT '001', '000005', 0, 64.78, 0.00, 1, NULL, '10', '10:30:00', '10:31:00'
        UNION ALL SELECT '001', '000006', 0, 89.60, 0.00, 1, NULL, '10', '11:00:00', '11:01:00'
        UNION ALL SELECT '001', '000007', 0, 104.69, 0.00, 1, NULL, '10', '11:20:00', '11:21:00'
        UNION ALL SELECT '001', '000008', 0, 14.98, 0.00, 1, NULL, '10', '11:40:00', '11:41:00'
        UNION ALL SELECT '001', '000010', 0, 14.98, 5.02, 6, NULL, '10', '11:50:00', '11:51:00'
        UNION ALL SELECT '002', '000004', 0, 43.80, 1.20, 1, NULL, '20', '10:15:00', '10:16:00'
        UNION ALL SELECT '002', '000005', 1002, 41.40, 0.00, 1, '11144477735', '20', '10:45:00', '10:46:00'
        UNION ALL SELECT '002', '000006', 1003, 68.70, 0.00, 1, '39053344705', '20', '11:15:00', '11:16:00') v;

INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, codinterno, barras, quantidade, valor,
                   valororiginal, valorunitario, valordesc, acrescimo, tributaca, vendedor, horaminseg,
                   JuroCartao, JuroCheque, Estornado)
SELECT 1, i.pdv, CURDATE(), i.nrocupom, i.item, i.codigo, i.codinterno, i.codigo, i.quantidade,
       i.valor, i.valor, i.unitario, 0, 0, i.trib, 0, i.hora, 0, 0, 0
  FROM (SELECT '001' AS pdv, '000004' AS nrocupom, 1 AS item, '7890000004015' AS codigo, 104 AS codinterno,
               2.000 AS quantidade, 37.80 AS valor, 18.90 AS unitario, '1' AS trib, '10:10:20' AS hora
        UNION ALL SELECT '001', '000004', 2, '7890000006019', 106, 1.000, 24.90, 24.90, '3', '10:10:40'
        UNION ALL SELECT '001', '000005', 1, '7890000006019', 106, 2.000, 49.80, 24.90, '3', '10:30:20'
        UNION ALL SELECT '001', '000005', 2, '7890000005012', 107, 2.000, 14.98, 7.49, 'F', '10:30:40'
        UNION ALL SELECT '001', '000006', 1, '7890000004015', 104, 3.000, 56.70, 18.90, '1', '11:00:20'
        UNION ALL SELECT '001', '000006', 2, '7890000003018', 103, 1.000, 32.90, 32.90, '2', '11:00:40'
        UNION ALL SELECT '001', '000007', 1, '7890000003018', 103, 3.000, 98.70, 32.90, '2', '11:20:20'
        UNION ALL SELECT '001', '000007', 2, '7890000001014', 101, 1.000, 5.99, 5.99, '1', '11:20:40'
        UNION ALL SELECT '001', '000008', 1, '7890000005012', 107, 2.000, 14.98, 7.49, 'F', '11:40:20'
        UNION ALL SELECT '002', '000004', 1, '7890000004015', 104, 1.000, 18.90, 18.90, '1', '10:15:20'
        UNION ALL SELECT '002', '000004', 2, '7890000006019', 106, 1.000, 24.90, 24.90, '3', '10:15:40'
        UNION ALL SELECT '002', '000005', 1, '7890000003018', 103, 1.000, 32.90, 32.90, '2', '10:45:20'
        UNION ALL SELECT '002', '000005', 2, '7890000002011', 102, 1.000, 8.50, 8.50, '3', '10:45:40'
        UNION ALL SELECT '002', '000006', 1, '7890000006019', 106, 2.000, 49.80, 24.90, '3', '11:15:20'
        UNION ALL SELECT '002', '000006', 2, '7890000004015', 104, 1.000, 18.90, 18.90, '1', '11:15:40') i;

-- Their payment lines (method, amount, the line's change in cents). The mixed receipt
-- pays its change on the cash line; the exchange pays 20.00 for the 14.98 of 000008.
INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco)
SELECT 1, p.pdv, CURDATE(), p.nrocupom, p.sequencia, p.codfpagto, p.valor, p.troco
  FROM (SELECT '001' AS pdv, '000004' AS nrocupom, 1 AS sequencia, 5 AS codfpagto, 62.70 AS valor, 0 AS troco
        UNION ALL SELECT '001', '000005', 1, 5, 64.78, 0
        UNION ALL SELECT '001', '000006', 1, 2, 89.60, 0
        UNION ALL SELECT '001', '000007', 1, 8, 104.69, 0
        UNION ALL SELECT '001', '000008', 1, 3, 14.98, 0
        UNION ALL SELECT '001', '000010', 1, 1, 20.00, 502
        UNION ALL SELECT '002', '000004', 1, 3, 20.00, 0
        UNION ALL SELECT '002', '000004', 2, 1, 25.00, 120
        UNION ALL SELECT '002', '000005', 1, 6, 41.40, 0
        UNION ALL SELECT '002', '000006', 1, 7, 68.70, 0) p;

-- The cheques: 000004 read by the CMC-7 reader (the cheque number 000123 is inside the
-- line), 000005 typed in and dated for a deposit in 30 days. Their holders are customers
-- of the store.
INSERT INTO cheques (nroloja, pdv, dataproc, nrocupom, seqfpagto, banco, agencia, conta, nrocheque, cmc7, CpfCgc,
                     datadep, supervisor)
VALUES (1, '001', CURDATE(), '000004', 1, 341, '1234', '56789-0', '000123', '341123400180001235123456789012',
        '52998224725', NULL, '3'),
       (1, '001', CURDATE(), '000005', 1, 1, '0001', '12345-6', '4567', NULL, '11144477735',
        CURDATE() + INTERVAL 30 DAY, NULL);

-- Card transactions: 000006 in 3 instalments on the credit card (the administrator pays
-- at once), 000007 in 3 instalments on the store's instalment card (paid one by one),
-- the debit cards of 000008 and of the mixed receipt.
INSERT INTO regtef (nroloja, pdv, DataProc, nrocupom, seqfpagtos, codbandeira, codrede, rede, codestabelecimento,
                    nrocartao, nsuhost, nsutrans, nsutransorig, parcelas, supervisor)
VALUES (1, '001', CURDATE(), '000006', 1, '1', 5, 'REDE DEMO', '000123456', '522222XXXXXX2222', '7001060', '8001060',
        NULL, 3, NULL),
       (1, '001', CURDATE(), '000007', 1, '1', 5, 'REDE DEMO', '000123456', '411111XXXXXX1111', '7001070', '8001070',
        NULL, 3, NULL),
       (1, '001', CURDATE(), '000008', 1, '2', 5, 'REDE DEMO', '000123456', '650000XXXXXX0000', '7001080', '8001080',
        NULL, 1, NULL),
       (1, '002', CURDATE(), '000004', 1, '2', 5, 'REDE DEMO', '000123456', '650000XXXXXX0001', '7002040', '8002040',
        NULL, 1, NULL);

-- The agreement sale: customer 1002 of the agreement, in one payment.
INSERT INTO convenio (nroloja, pdv, dataproc, nrocupom, seqfpagtos, codconvenio, cpfcliente, numparcelas,
                      valorparcela, dataVencimento)
VALUES (1, '002', CURDATE(), '000005', 1, 1002, '11144477735', 0, NULL, NULL);

-- The store credit sale (customer 1003) is due in 40 days.
INSERT INTO crediario (nroloja, pdv, dataproc, nrocupom, dataVencimento)
VALUES (1, '002', CURDATE(), '000006', CURDATE() + INTERVAL 40 DAY);

-- Receipt 000010 exchanges the payment of sale 000008.
INSERT INTO itemtroca (nroloja, pdv, dataproc, nrocupom, item, pdv_origem, cupom_origem, data_origem)
VALUES (1, '001', CURDATE(), '000010', 1, '001', '000008', CURDATE());

-- Today at terminal 1, sale 000011 (a coffee, 18.90) paid by the cheque of a customer
-- the back office does not know: a customer "CADASTRO AUTOMATICO" is registered for it.
INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, codigocliente, lv, total, troco, tipooperacao, cupcancel,
                   FlagFimCupom, FlagEstorno, CgcCliente, codVendedor, operador, HoraMinSeg, horafim, horaminsegtotal)
VALUES (1, '001', CURDATE(), '000011', 0, 0, 18.90, 0, 1, 0, 1, 0, NULL, 0, '10', '12:10:00', '12:11:00', '00:01:00');
INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, codinterno, barras, quantidade, valor,
                   valororiginal, valorunitario, valordesc, acrescimo, tributaca, vendedor, horaminseg,
                   JuroCartao, JuroCheque, Estornado)
VALUES (1, '001', CURDATE(), '000011', 1, '7890000004015', 104, '7890000004015', 1.000, 18.90, 18.90, 18.90, 0, 0,
        '1', 0, '12:10:20', 0, 0, 0);
INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco)
VALUES (1, '001', CURDATE(), '000011', 1, 5, 18.90, 0);
INSERT INTO cheques (nroloja, pdv, dataproc, nrocupom, seqfpagto, banco, agencia, conta, nrocheque, cmc7, CpfCgc,
                     datadep, supervisor)
VALUES (1, '001', CURDATE(), '000011', 1, 237, '0456', '77777-1', '000088', NULL, '86288366757', NULL, NULL);

-- Sale 000004 of terminal 2 is the pick-up of the e-commerce store's order 501; its change
-- of 1.20 was given as a voucher.
INSERT INTO pocket_pedidos (nroloja, pdv, nrocupom, datavenda, codigo_comanda)
VALUES (1, '002', '000004', CURDATE(), 501);
INSERT INTO contravale (nroloja, pdv, dataproc, nrocupom, operador, horaminseg, valor)
VALUES (1, '002', CURDATE(), '000004', '20', '10:16:00', 1.20);

-- Customer 1003 pays her open title CR000777 (50.00) at terminal 2.
INSERT INTO titulos (codcliente, nrodocumento, dtemissao, valor, juros, valorrecebido, status)
VALUES (1003, 'CR000777', CURDATE() - INTERVAL 20 DAY, 50.00, 0, 0, 'R');
INSERT INTO receb_diversos (nroloja, Pdv, dataproc, NroCupom, Item, codcliente, barras, Valor, valor_doc, desconto,
                            dtvencimento, codreceb, confirmada)
VALUES (1, '002', CURDATE(), '000007', 1, 1003, 'CR000777', 50.00, 50.00, 0, CURDATE() + INTERVAL 20 DAY, 4, 1);

-- The NFC-e of today's other sales, numbered as the ones above.
INSERT INTO nfce (nroloja, PDV, DataProc, NroCupom, numero_nfe, chave_nfe, protocolo_nfe, vPIS, vCOFINS, Status,
                  dthr_emit_nfe, LV)
SELECT 1, x.pdv, x.dataproc, x.nrocupom, x.numero,
       CONCAT('35', DATE_FORMAT(x.dataproc, '%y%m'), '11222333000181', '65', x.pdv, LPAD(x.numero, 9, '0'), '1',
              LPAD(MOD(x.numero * 7919, 100000000), 8, '0'), MOD(x.numero, 10)),
       CONCAT('1352', LPAD(x.numero, 11, '0')), '0.50', '2.30', 1, TIMESTAMP(x.dataproc, x.horafim), 0
  FROM (SELECT pdv, dataproc, nrocupom, horafim, 1020 + CAST(nrocupom AS UNSIGNED) AS numero FROM cupom
         WHERE dataproc = CURDATE() AND tipooperacao = 1 AND nrocupom > '000003') x;
