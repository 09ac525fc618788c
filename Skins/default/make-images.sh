#!/bin/sh
# Draws the default skin's images with ImageMagick; run in this folder.
set -e
# Tool bar buttons, 40 x 17 with a one-pixel bevel.
convert -size 40x17 xc:'#dbdbdb' -fill none -stroke '#fafafa' -draw 'line 0,0 39,0' -draw 'line 0,0 0,16' \
  -stroke '#606060' -draw 'line 0,16 39,16' -draw 'line 39,0 39,16' PNG24:zbutton_up.png
convert -size 40x17 xc:'#b2b2b2' -fill none -stroke '#606060' -draw 'line 0,0 39,0' -draw 'line 0,0 0,16' \
  -stroke '#fafafa' -draw 'line 0,16 39,16' -draw 'line 39,0 39,16' PNG24:zbutton_down.png
# Mute: a red disc with a white bar, on a transparent square.
convert -size 32x32 xc:none +antialias -fill '#c02020' -draw 'circle 15.5,15.5 15.5,2' \
  -fill white -draw 'rectangle 8,13 23,18' PNG32:mute.png
# Passthrough: a green disc with a white arrow pointing down.
convert -size 32x32 xc:none +antialias -fill '#20a040' -draw 'circle 15.5,15.5 15.5,2' \
  -fill white -draw 'rectangle 13,7 18,17' -draw 'polygon 8,16 23,16 15.5,25' PNG32:passthrough.png
