#!/bin/sh
# Simulates colour-vision deficiencies on a screenshot: cvd.sh IN.png OUT_PREFIX
# writes OUT_PREFIX_deuteranopia.png and OUT_PREFIX_protanopia.png (Machado et al. 2009,
# severity 1, applied in linear RGB). Needs ImageMagick.
set -e
in=$1
out=$2
sim() {
    convert "$in" -colorspace RGB -color-matrix "$2" -colorspace sRGB "${out}_$1.png"
}
sim deuteranopia "0.367322 0.860646 -0.227968  0.280085 0.672501 0.047413  -0.011820 0.042940 0.968881"
sim protanopia "0.152286 1.052583 -0.204868  0.114503 0.786281 0.099216  -0.003882 -0.048116 1.051998"
