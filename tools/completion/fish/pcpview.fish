# fish completion for pcpview
complete -c pcpview -l info -d "Describe the file's codes"
complete -c pcpview -l width -x -d 'Columns of the terminal preview'
complete -c pcpview -l scale -x -d 'Enlarge the written picture N times'
complete -c pcpview -l format -x -a 'bmp png' -d "The written picture's format, whatever its name"
complete -c pcpview -s h -l help -d 'Show the help'
complete -c pcpview -l version -d 'Show the version'
