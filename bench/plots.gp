# Draws the two performance plots from the data that bench/report.py wrote into docs/.
# Run from the repository root: gnuplot bench/plots.gp
set terminal pngcairo size 800,480 font "sans,11"
set grid
set key top left

set output "docs/instance-life-scale.png"
set title "Instance life (create, then the stub's last release) beside other live instances"
set xlabel "other instances alive (0 drawn at 1)"
set ylabel "ns per instance life (median)"
set logscale x
set yrange [0:*]
plot "docs/scale.dat" using 1:2 with linespoints lw 2 pt 7 title "module", \
     "docs/scale.dat" using 1:3 with linespoints lw 2 pt 5 title "floor"

set output "docs/instance-life-threads.png"
set title "Instance-life throughput against threads (one service, one lock)"
set xlabel "threads"
set ylabel "million instance lives per second"
set key top right
unset logscale x
set xrange [0:*]
plot "docs/threads.dat" using 1:($2/1e6) with linespoints lw 2 pt 7 title "module", \
     "docs/threads.dat" using 1:($3/1e6) with linespoints lw 2 pt 5 title "floor"
