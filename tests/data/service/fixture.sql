-- Rows for the web-service server tests (loaded after the schema).
INSERT INTO genome VALUES
    (1, 'Escherichia coli', 6),
    (2, 'Bacillus subtilis', 3),
    (3, 'Bacillus subtilis', 5),
    (4, 'Nullia countless', NULL),
    (5, 'Sequentia vacua', 2),
    (6, 'Cand. Æquorivita <x> & "y"', 1);

INSERT INTO protein VALUES
    (10, 1, 'dnaA', E'Chromosomal replication\ninitiator', 'P03004'),
    (11, 1, 'ompA', 'Outer membrane protein A', 'P0A910'),
    (12, 1, 'nulA', 'No sequence', 'N00001'),
    (13, 1, 'empA', 'Empty sequence', 'N00002'),
    (14, 1, 'stpA', 'Stop codon sign', 'P0ACG1'),
    (15, 1, NULL, NULL, 'Q99999'),
    (20, 2, 'old', 'Of the older genome row', 'B00001'),
    (30, 3, 'spoA', 'Stage 0 sporulation protein A', 'P06534'),
    (50, 5, 'nul', 'NULL sequence', 'V00001'),
    (51, 5, 'emp', 'Empty sequence', 'V00002'),
    (60, 6, 'aeqA', 'Æquorin-like', 'AE0001');

INSERT INTO protein_state VALUES
    (100, 10), (110, 11), (120, 12), (130, 13), (140, 14), (150, 15),
    (200, 20), (300, 30), (500, 50), (510, 51), (600, 60);

INSERT INTO polypeptide VALUES
    (1000, 'MSLSLWQQCLARLQDELPATEFSMWIRPLQAEG'),
    (1100, 'MKKTAIAIAVALAGFATVAQA'),
    (1101, 'APKDNTWYTGAKLGWSQYHDTGFINNNG'),
    (1200, NULL),
    (1300, ''),
    (1400, 'MKLV*'),
    (1500, 'MAQVINTNSLSLLTQNNLNK'),
    (2000, 'MEKV'),
    (3000, 'MEKIKVCVADDNRELVSLLSEYIEGQEDMEVIGVAYNGQEC'),
    (5000, NULL),
    (5100, ''),
    (6000, 'MTSKQYSVKLTSDFDNPRWIGRHKHMFNFLDVNHNGKISLDEMVYKASDIVINNLGATPEQAKRHKDAVEAFFGGAGMKYGVETDWPAYIEGWKKLATDELEKYAKNEPTLIRIWGDALFDIVDKDQNGAITLDEWKAYTKAAGIIQSSEDCEETFRVCDIDESGQLDVDEMTRQHLGFWYTMDPACEKLYGGAVP');

INSERT INTO polypeptide2protein_state VALUES
    (100, 1000), (110, 1100), (110, 1101), (120, 1200), (130, 1300), (140, 1400),
    (150, 1500), (200, 2000), (300, 3000), (500, 5000), (510, 5100), (600, 6000);

INSERT INTO gene VALUES (1), (2);
