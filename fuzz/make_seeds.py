#!/usr/bin/env python3
"""Writes the fuzzing seed corpus into fuzz/seeds/.

Every seed is a small alignment, valid or damaged, written out byte for
byte here so that line ends (LF, CR LF, lone CR) and stray bytes stay
visible in review.  Run it again after changing a seed; the files in
fuzz/seeds/ are what the fuzzer starts from.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds")

SEEDS = {}


def seed(name, text):
    data = text.encode("latin-1") if isinstance(text, str) else text
    if name in SEEDS:
        sys.exit("duplicate seed name " + name)
    SEEDS[name] = data


# --- PHYLIP, valid ---------------------------------------------------------
seed("phy_sequential.phy",
     "4 12\n"
     "Alpha     ACGTACGTACGT\n"
     "Beta      ACGTACGTACGA\n"
     "Gamma     ACGTACGTACGT\n"
     "Delta     TCGTACGTAC-T\n")
seed("phy_interleaved.phy",
     " 3 8\n"
     "One  ACGT\n"
     "Two  ACGA\n"
     "Three ACG?\n"
     "\n"
     "TTGG\n"
     "TTGC\n"
     "TTG-\n")
seed("phy_interleaved_3blocks.phy",
     "2 9\n"
     "a ACG\n"
     "b ACC\n"
     "\n\n"
     "  TTT\n"
     "  TTA\n"
     "GGG\n"
     "GG-\n")
seed("phy_crlf.phy",
     "3 6\r\nSeqA  ACGTAC\r\nSeqB  ACGTAA\r\nSeqC  AC-TAC\r\n")
seed("phy_lone_cr.phy",
     "3 6\rSeqA  ACGTAC\rSeqB  ACGTAA\rSeqC  ACNTAC\r")
seed("phy_lone_cr_interleaved.phy",
     "2 4\rx AC\ry AG\r\rGT\rGA\r")
seed("phy_dots_lower.phy",
     "3 20\n"
     "ref       acgtacgtac gtacgtacgt\n"
     "dotted    .......... ....t.....\n"
     "lower     ACGT.CGTAC nnnnnnnnnn\n")
seed("phy_codes.phy",
     "4 10\n"
     "gaps  AC--GT--AC\n"
     "miss  AC??GT??AC\n"
     "amb   RYKMSWNBDH\n"
     "digit 0123456789\n")
seed("phy_tabs.phy",
     "2\t5\n"
     "t1\tA C\tG T A\n"
     "t2\t\tA\vC G\fT T\n")
seed("phy_no_final_newline.phy",
     "2 4\nAa ACGT\nBb ACGA")
seed("phy_trailing_tree.phy",
     "2 4\nA1 ACGT\nB1 ACGA\n\n((A1,B1));\n")
seed("phy_trailing_blanks.phy",
     "2 4\nA1 ACGT\nB1 ACGA\n\n   \n")
seed("phy_single_taxon.phy",
     "1 3\nonly ACG\n")
seed("phy_identical.phy",
     "5 6\n"
     "s1 ACGTAC\ns2 ACGTAC\ns3 ACGTAC\ns4 ACGTAC\ns5 ACGTAC\n")
seed("phy_paradox.phy",
     "4 8\n"
     "p1 ACGTACGT\n"
     "p2 ACGTAC??\n"
     "p3 ??GTACGT\n"
     "p4 AC-TAC-T\n")
seed("phy_near.phy",
     "5 10\n"
     "n1 AAAAAAAAAA\n"
     "n2 AAAAAAAAAC\n"
     "n3 AAAAAAAACC\n"
     "n4 AAAAAAACCC\n"
     "n5 AAAAAACCCC\n")
seed("phy_header_text.phy",
     "  2   4   some words after\nA ACGT\nB ACGT\n")
seed("phy_header_signs.phy",
     "+2 +4\nA ACGT\nB ACGT\n")
seed("phy_long_name.phy",
     "2 4\n"
     + "N" * 60 + " ACGT\n"
     + "M" * 49 + " ACGA\n")
seed("phy_name_glued.phy",
     "2 4\nAlphaACGT\nBeta ACGT\n")

# --- PHYLIP, damaged -------------------------------------------------------
seed("phy_bad_header.phy", "two four\nA ACGT\n")
seed("phy_one_count.phy", "3\nA ACGT\n")
seed("phy_zero_taxa.phy", "0 4\n")
seed("phy_zero_sites.phy", "2 0\nA\nB\n")
seed("phy_negative.phy", "-2 4\nA ACGT\n")
seed("phy_overflow.phy", "99999999999 4\nA ACGT\n")
seed("phy_overflow_sites.phy", "2 4294967297\nA ACGT\n")
seed("phy_too_many_taxa.phy", "1001 4\nA ACGT\n")
seed("phy_too_many_sites.phy", "2 50001\nA ACGT\n")
seed("phy_limits_ok.phy", "1000 50000\nA ACGT\n")
seed("phy_trunc_header.phy", "3")
seed("phy_trunc_name.phy", "2 4\nAlph")
seed("phy_trunc_row.phy", "2 4\nA ACGT\nB AC")
seed("phy_trunc_block.phy", "2 8\nA ACGT\nB ACGT\n\nAC")
seed("phy_missing_row.phy", "3 4\nA ACGT\nB ACGT\n")
seed("phy_long_row.phy", "2 4\nA ACGT\nB ACGTA\n")
seed("phy_unequal_block.phy", "3 8\nA ACGT\nB ACG\nC ACGTA\n\nACGT\nACGT\nACGT\n")
seed("phy_blank_row.phy", "2 8\nA ACGT\nB ACGT\n\n   \nACGT\nACGT\n")
seed("phy_more_taxa.phy", "2 4\nA ACGT\nB ACGA\n C ACGG\n")
seed("phy_more_taxa_late.phy", "2 4\nA ACGT\nB ACGA\n   \nC ACGG\n")
seed("phy_nul_in_row.phy", b"2 4\nA AC\x00T\nB ACGA\n")
seed("phy_binary.phy", bytes(range(256)))
seed("phy_high_bytes.phy", b"2 4\n\xa4\xff ACG\xe9\nB\xa4 ACGA\n")
seed("phy_fasta.phy", ">seq1\nACGT\n>seq2\nACGA\n")
seed("phy_only_newline.phy", "\n")
seed("phy_only_cr.phy", "\r")

# --- NEXUS, valid ----------------------------------------------------------
seed("nex_basic.nex",
     "#NEXUS\n"
     "\n"
     "BEGIN DATA;\n"
     "DIMENSIONS NTAX=2 NCHAR=4;\n"
     "FORMAT MISSING=? GAP=- DATATYPE=DNA;\n"
     "MATRIX\n"
     "one ACGT\n"
     "two ACGA\n"
     ";\n"
     "END;\n")
seed("nex_lower.nex",
     "#nexus\n"
     "begin data;\n"
     "  dimensions ntax=3 nchar=6;\n"
     "  format datatype=dna missing=? gap=-;\n"
     "  matrix\n"
     "  a1 acgtac\n"
     "  a2 ac.tac\n"
     "  a3 ac-t?n\n"
     "  ;\n"
     "end;\n")
seed("nex_taxa_chars.nex",
     "#NEXUS\n"
     "[ Matrix accession number = M3827 ]\n"
     "BEGIN TAXA;\n"
     "\tDIMENSIONS NTAX=3;\n"
     "\tTAXLABELS x y z;\n"
     "END;\n"
     "BEGIN CHARACTERS;\n"
     "\tDIMENSIONS NCHAR=5;\n"
     "\tFORMAT DATATYPE=DNA;\n"
     "\tMATRIX\n"
     "x ACGTA\n"
     "y ACGTT\n"
     "z ACGTA\n"
     "\t;\n"
     "END;\n")
seed("nex_nchar_first.nex",
     "#NEXUS\n\nbegin data; dimensions nchar=4 ntax=2; matrix\nA ACGT\nB ACGT\n;\n")
seed("nex_second_line_matrix.nex",
     "#NEXUS begin data; dimensions ntax=2 nchar=4;\nMATRIX\nA ACGT\nB ACGT\n;\n")
seed("nex_split_rows.nex",
     "#NEXUS\n\nbegin data;\ndimensions ntax=2 nchar=8;\nmatrix\n"
     "first AC\n  GT\nACGT\n"
     "second ACGT\nAC\nGA\n;\nend;\n")
seed("nex_comments.nex",
     "#NEXUS\n"
     "[comment with MATRIX inside]\n"
     "begin data;[x] dimensions[ ntax=9 ] ntax=2[c] nchar=[y]6;\n"
     "format[ignored] gap=-;\n"
     "matrix\n"
     "[row comment]\n"
     "Ho[x]mo AC [x] GT[1][2]AC\n"
     "Pan ACGTAC[end]\n"
     "[before end]\n"
     ";\n")
seed("nex_open_comment_line2.nex",
     "#NEXUS\n[ an opening comment that runs\non ] begin data; dimensions ntax=2 nchar=3; matrix\nA ACG\nB ACG\n;\n")
seed("nex_no_semicolon.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGT\nB ACGT\n")
seed("nex_crlf.nex",
     "#NEXUS\r\nBEGIN DATA;\r\nDIMENSIONS NTAX=2 NCHAR=4;\r\nMATRIX\r\nA ACGT\r\nB AC-T\r\n;\r\nEND;\r\n")
seed("nex_lone_cr.nex",
     "#NEXUS\rBEGIN DATA;\rDIMENSIONS NTAX=2 NCHAR=4;\rMATRIX\rA ACGT\rB AC?T\r;\rEND;\r")
seed("nex_two_dimensions.nex",
     "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=9;\ndimensions ntax=2 nchar=3;\nmatrix\nA ACG\nB ACC\n;\n")
seed("nex_prefix_first_line.nex",
     "xx #nexus yy\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGT\nB TGCA\n;\n")
seed("nex_long_name.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\n"
     + "L" * 70 + " ACGT\nB ACGT\n;\n")
seed("nex_tree_after.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGT\nB ACGG\n;\nend;\n"
     "begin trees; tree t = (A,B); end;\n")
seed("nex_haps_like.nex",
     "#NEXUS\n\nBegin data;\n\tDimensions ntax=3 nchar=4;\n\tFormat datatype=DNA gap=- missing=?;\n"
     "\tMatrix\nhap_1      ACGT\nhap_2      AC-T\nhap_3      ?CGT\n\t;\nEnd;\n")

# --- NEXUS, damaged --------------------------------------------------------
seed("nex_only_header.nex", "#NEXUS\n")
seed("nex_trunc_before_matrix.nex", "#NEXUS\nbegin data;\ndimensions ntax=2 nch")
seed("nex_trunc_dims.nex", "#NEXUS\nbegin data;\ndimensions ntax=")
seed("nex_dims_on_line2.nex", "#NEXUS\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGT\nB ACGT\n;\n")
seed("nex_no_dimensions.nex", "#NEXUS\nbegin data;\nmatrix\nA ACGT\n;\n")
seed("nex_only_ntax.nex", "#NEXUS\n\nbegin data; dimensions ntax=2; matrix\nA ACGT\n;\n")
seed("nex_unclosed_comment.nex", "#NEXUS\nbegin data; [ dimensions ntax=2 nchar=4; matrix\nA ACGT\n")
seed("nex_unclosed_in_matrix.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA AC[GT\nB ACGT\n;\n")
seed("nex_too_many_taxa.nex", "#NEXUS\n\nbegin data; dimensions ntax=1001 nchar=4; matrix\n")
seed("nex_too_many_sites.nex", "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=50001; matrix\n")
seed("nex_overflow.nex", "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=99999999999999; matrix\n")
seed("nex_zero.nex", "#NEXUS\n\nbegin data; dimensions ntax=0 nchar=4; matrix\n;\n")
seed("nex_less_sequences.nex", "#NEXUS\n\nbegin data; dimensions ntax=3 nchar=4; matrix\nA ACGT\nB ACGT\n")
seed("nex_semicolon_as_name.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=3 nchar=4; matrix\nA ACGT\nB ACGT\n;\nEND;\n")
seed("nex_name_at_end.nex", "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGT\nB")
seed("nex_glued_semicolon.nex", "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGT\nB ACGT;\n")
seed("nex_short_row.nex", "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACG\nBeta ACGT\n;\n")
seed("nex_long_row.nex", "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGTT\nB ACGT\n;\n")
seed("nex_more_sequences.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA ACGT\nB ACGT\nC ACGT\n;\n")
seed("nex_interleaved.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=8; format interleave; matrix\n"
     "A ACGT\nB ACGT\n\nA ACGT\nB ACGT\n;\n")
seed("nex_quoted_name.nex",
     "#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\n'Homo sapiens' ACGT\nB ACGT\n;\n")
seed("nex_nul.nex", b"#NEXUS\n\nbegin data; dimensions ntax=2 nchar=4; matrix\nA AC\x00T\nB ACGT\n;\n")
seed("nex_binary_after_header.nex", b"#NEXUS\n" + bytes(range(255, -1, -1)))


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old not in SEEDS:
            os.remove(os.path.join(OUT, old))
    for name, data in sorted(SEEDS.items()):
        with open(os.path.join(OUT, name), "wb") as handle:
            handle.write(data)
    print("%d seeds in %s" % (len(SEEDS), OUT))


if __name__ == "__main__":
    main()
