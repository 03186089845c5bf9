# fish completion for bmp2pcp: a BMP picture, then the picture to write
complete -c bmp2pcp -F
