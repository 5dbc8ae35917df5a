-- A point of sale kept in Firebird (Firebird 3), as the sales-analysis viewer reads it
-- (the viewer's point-of-sale kind 1). In the field it is another product's database;
-- this file gives a database with the same names and the same meaning of its columns,
-- for tests and demonstrations. It holds the stores, every movement record of the
-- terminals, and the point of sale's own routine that totals a day per terminal.
-- The loader creates the file and runs this script in it; it also runs in isql-fb.

-- Stores. UNI_CNPJ: the CNPJ as the point of sale keeps it (with or without ".", "/"
-- and "-"); the viewer matches it with the back office's TAB_LOJA.NUM_CGC.
CREATE TABLE TB_UNIDADE (
  UNI_ID        INTEGER NOT NULL,
  UNI_CNPJ      VARCHAR(18),
  UNI_NOME      VARCHAR(60),
  UNI_REDUZIDO  VARCHAR(30),
  CONSTRAINT PK_TB_UNIDADE PRIMARY KEY (UNI_ID)
);

-- Movement records of the terminals: one row per record of a receipt (or of the day),
-- keyed by day, store, terminal (MOV_ECF), receipt number (MOV_COO, 0 for a record of
-- the day) and the record's place in the receipt.
--   MOV_TPO_REGISTRO  '01' item sold; '91' item taken back (its value negative);
--                     '03' payment line (MOV_VLR_TOTAL received, MOV_VLR_TROCO change);
--                     '60', '70', '90' amounts that take back part of the receipt's
--                     payments (a payment undone, a voucher issued, a refund);
--                     '02' the terminal's day reduction: its net sales of the day in
--                     MOV_VLR_TOTAL (the fiscal summary map's figure).
--   MOV_FLAG_C        set ('C') when the record was cancelled: it does not count.
--   MOV_TPO_PRODUTO   the product's type on item records; 'F' a fee or service line
--                     that is not merchandise (left out of the item totals).
--   MOV_ACRESCIMO_CUPOM / MOV_DESCONTO_CUPOM  the receipt's surcharge and discount
--                     shared out over its item records.
--   MOV_COD_TRIB / MOV_LEG_TRIB  the item's tax code and its legend (null: no tax code).
-- Amounts in currency units.
CREATE TABLE TB_PDV_MOVOUTRA (
  MOV_DT_MOVIMENTO     DATE NOT NULL,
  MOV_LOJA             INTEGER NOT NULL,
  MOV_ECF              INTEGER NOT NULL,
  MOV_COO              INTEGER NOT NULL,
  MOV_SEQUENCIA        INTEGER NOT NULL,
  MOV_TPO_REGISTRO     CHAR(2) NOT NULL,
  MOV_FLAG_C           CHAR(1),
  MOV_TPO_PRODUTO      CHAR(1),
  PRO_ID               VARCHAR(20),
  MOV_COD_TRIB         VARCHAR(3),
  MOV_LEG_TRIB         VARCHAR(30),
  MOV_VLR_TOTAL        NUMERIC(15,2),
  MOV_ACRESCIMO_CUPOM  NUMERIC(15,2),
  MOV_DESCONTO_CUPOM   NUMERIC(15,2),
  MOV_VLR_TROCO        NUMERIC(15,2),
  CONSTRAINT PK_TB_PDV_MOVOUTRA PRIMARY KEY (MOV_DT_MOVIMENTO, MOV_LOJA, MOV_ECF, MOV_COO, MOV_SEQUENCIA)
);

CREATE INDEX IX_TB_PDV_MOVOUTRA_DIA_TIPO ON TB_PDV_MOVOUTRA (MOV_DT_MOVIMENTO, MOV_TPO_REGISTRO);

-- The day's totals per terminal, of every store (the routine takes no store): items
-- (records '01' and '91' that are not of type 'F', with their share of the receipt's
-- surcharge and discount), payments (payment lines less change, less what records '60',
-- '70' and '90' take back) and the day reduction's net sales. Cancelled records never
-- count. A terminal of two stores gives one row with both stores' figures.
SET TERM ^ ;
CREATE PROCEDURE SP_ANALISE_DIFERENCA (PDATA DATE)
RETURNS (
  OUT_NUM_PDV         INTEGER,
  OUT_VAL_ITEM        NUMERIC(18,2),
  OUT_VAL_FINANCEIRO  NUMERIC(18,2),
  OUT_VAL_MR          NUMERIC(18,2))
AS
BEGIN
  FOR SELECT MOV.MOV_ECF,
             SUM(CASE WHEN MOV.MOV_TPO_REGISTRO IN ('01', '91') AND COALESCE(MOV.MOV_TPO_PRODUTO, '') <> 'F'
                      THEN COALESCE(MOV.MOV_VLR_TOTAL, 0) + COALESCE(MOV.MOV_ACRESCIMO_CUPOM, 0)
                           - COALESCE(MOV.MOV_DESCONTO_CUPOM, 0)
                      ELSE 0 END),
             SUM(CASE WHEN MOV.MOV_TPO_REGISTRO = '03'
                      THEN COALESCE(MOV.MOV_VLR_TOTAL, 0) - COALESCE(MOV.MOV_VLR_TROCO, 0)
                      WHEN MOV.MOV_TPO_REGISTRO IN ('60', '70', '90')
                      THEN -COALESCE(MOV.MOV_VLR_TOTAL, 0)
                      ELSE 0 END),
             SUM(CASE WHEN MOV.MOV_TPO_REGISTRO = '02' THEN COALESCE(MOV.MOV_VLR_TOTAL, 0) ELSE 0 END)
        FROM TB_PDV_MOVOUTRA MOV
       WHERE MOV.MOV_DT_MOVIMENTO = :PDATA
         AND (MOV.MOV_FLAG_C IS NULL OR MOV.MOV_FLAG_C = '')
       GROUP BY MOV.MOV_ECF
        INTO :OUT_NUM_PDV, :OUT_VAL_ITEM, :OUT_VAL_FINANCEIRO, :OUT_VAL_MR
  DO
    SUSPEND;
END^
SET TERM ; ^
