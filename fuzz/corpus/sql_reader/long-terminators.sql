ÿ™set term !! ;
x; y !!
!!!
set term ;; !!
a;;;b;;
set term ; ;;
;