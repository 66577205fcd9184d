#!/usr/bin/perl
# The skin library raises a user's event one way: RaiseEvent
# (platform/classes/LifeWatch.h), which watches the raiser over the call and
# answers whether it still lives. This check fails naming each place in
# skin/ that calls a handler another way:
#  - a handler member (a field of an event type whose name begins with "On",
#    declared in skin/ or platform/) followed by its call's parenthesis;
#  - a local copy or reference of a handler (declared with an event type or
#    "auto" from an On... member) called in the same file.
# Usage: check-user-events.pl <source folder>
use strict;
use warnings;
use File::Find;

my $src = shift @ARGV or die "usage: $0 <source folder>\n";
chdir $src or die "cannot enter $src: $!\n";

sub files_under {
    my ($dir, $pattern) = @_;
    my @found;
    find({ wanted => sub { push @found, $File::Find::name if -f $_ && /$pattern/ }, no_chdir => 1 }, $dir);
    return sort @found;
}

# A line with its comments and string literals taken out.
sub code_of {
    my ($line, $in_block) = @_;
    my $out = '';
    pos($line) = 0;
    while (1) {
        if ($$in_block) {
            if ($line =~ /\G.*?\*\//gcs) { $$in_block = 0; next; }
            return $out;
        }
        if ($line =~ /\G(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')/gc) { $out .= '""'; next; }
        return $out if $line =~ /\G\/\//gc;
        if ($line =~ /\G\/\*/gc) { $$in_block = 1; next; }
        if ($line =~ /\G([^"'\/]+|\/)/gc) { $out .= $1; next; }
        return $out;
    }
}

my @event_types;
for my $file (files_under(q(skin), qr/\.h$/), files_under(q(platform), qr/\.h$/)) {
    open my $in, q(<), $file or die "$file: $!\n";
    while (<$in>) { push @event_types, $1 if /\busing\s+(\w+)\s*=\s*(?:TMethodPtr|std::function)</; }
    close $in;
}
my $event_type_names = join q(|), @event_types;
# An event type: one of those, or one spelled out.
my $event_type = qr/(?:\b(?:$event_type_names)\b|\bT\w*(?:Event|Proc)\b|TMethodPtr<.*>|std::function<.*>)/;

# The handler members.
my %handler;
for my $file (files_under('skin', qr/\.h$/), files_under('platform', qr/\.h$/)) {
    open my $in, '<', $file or die "$file: $!\n";
    my $block = 0;
    while (my $raw = <$in>) {
        my $line = code_of($raw, \$block);
        next unless $line =~ /^\s*$event_type\s+(On\w+(?:\s*,\s*On\w+)*)\s*(?:=[^;]*|\{[^;]*\})?;/;
        $handler{$_} = 1 for split /\s*,\s*/, $1;
    }
    close $in;
}
die "no handler members found under $src\n" unless %handler;
my $names = join '|', sort keys %handler;

my @found;
for my $file (files_under('skin', qr/\.(?:h|cpp)$/)) {
    open my $in, '<', $file or die "$file: $!\n";
    my @lines = <$in>;
    close $in;
    my $block = 0;
    my @code = map { code_of($_, \$block) } @lines;
    # Local copies or references of a handler in this file.
    my %local;
    for (@code) {
        $local{$1} = 1 if /\b(?:const\s+)?$event_type\s*&?\s*(\w+)\s*=\s*[^;]*\bOn[A-Z]\w*/;
        $local{$1} = 1 if /\bauto\s*&?\s*(\w+)\s*=\s*[^;]*\bOn[A-Z]\w*\s*;/;
    }
    my $locals = join '|', sort keys %local;
    for my $n (0 .. $#code) {
        my $line = $code[$n];
        my @calls;
        while ($line =~ /(^|[^\w:~.>]|\.|->)\s*($names)\s*\(/g) {
            my ($before, $name) = ($1, $2);
            my $head = substr($line, 0, $-[2]);
            # A declaration or definition of a method of the same name: a
            # type before it, not a statement.
            next if $head =~ /(?:\b(?!return\b|else\b|do\b)\w+|[>&*])\s+$/ && $head !~ /->\s*$/;
            next if $head =~ /[&*]$/ && $head !~ /(?:&&|\|\|)$/;
            push @calls, $name;
        }
        if ($locals ne '') {
            while ($line =~ /(?<![\w:.>])($locals)\s*\(/g) {
                my $head = substr($line, 0, $-[1]);
                next if $head =~ /$event_type\s*&?\s*$/;
                push @calls, $1;
            }
        }
        push @found, sprintf("%s:%d: %s called directly", $file, $n + 1, $_) for @calls;
    }
}

if (@found) {
    print "$_\n" for @found;
    printf "%d place(s) in skin/ call a user's handler other than through RaiseEvent\n", scalar @found;
    exit 1;
}
printf "every user handler in skin/ is raised through RaiseEvent (%d handler members known)\n", scalar keys %handler;
exit 0;
